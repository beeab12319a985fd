#!/usr/bin/env bash
# Sets everything up and opens the viewer on the bundled dipole example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec ./build/vireo "$PWD/build/dipole.vrd"
