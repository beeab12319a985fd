#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, then configures and builds.
# Usage: scripts/setup.sh [--sanitize] [TARGET...]   (build dir: build/ or build-asan/)
# With targets, only those are built (and what they need); without, everything.
set -euo pipefail
cd "$(dirname "$0")/.."

# One list for this script and CI.
read -r -a packages <<<"$(tr '\n' ' ' < scripts/packages.txt)"
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || { echo "setup: run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
        sudo="sudo"
    fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=build
flags=()
if [[ ${1:-} == --sanitize ]]; then
    build=build-asan
    flags+=(-DVIREO_SANITIZE=ON -DVIREO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
    shift
fi
targets=()
(($#)) && targets=(--target "$@")
# Warnings are errors for CI and developers (VIREO_WERROR=ON in the environment), not for users.
[[ -n ${VIREO_WERROR:-} ]] && flags+=(-DVIREO_WERROR="$VIREO_WERROR")
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" "${targets[@]}"
