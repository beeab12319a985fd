#!/usr/bin/env bash
# Sets everything up and opens the viewer on the bundled dipole example.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the programs it runs: the viewer, the deck solver its setup starts, and the example's
# data (not the tests and benchmarks, which take three times as long to build).
scripts/setup.sh vireo vireo-nec2c example_data
exec ./build/vireo "$PWD/build/dipole.vrd"
