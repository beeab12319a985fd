#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ (build-fuzz/: clang 14 with the address and
# undefined-behaviour sanitizers) and runs them.
#   scripts/fuzz.sh                  every harness for VIREO_FUZZ_SECONDS (default 20) through ctest
#   scripts/fuzz.sh NAME [ARGS...]   one harness with libFuzzer's arguments, for example
#                                    scripts/fuzz.sh fuzz_vrd -max_total_time=600
# A long run keeps what it finds in build-fuzz/fuzz/corpus/NAME; a failing input is written to
# the current folder as crash-* and is replayed with: build-fuzz/fuzz/NAME crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DVIREO_FUZZ=ON -DVIREO_TESTS=OFF \
    -DVIREO_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIREO_WERROR="${VIREO_WERROR:-OFF}" \
    -DVIREO_FUZZ_SECONDS="${VIREO_FUZZ_SECONDS:-20}" "${launcher[@]}" >/dev/null
cmake --build "$build" --target vireo_fuzzers
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if (($# == 0)); then
    ctest --test-dir "$build" --output-on-failure
else
    name=$1
    shift
    mkdir -p "$build/fuzz/corpus/$name"
    "$build/fuzz/$name" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" \
        "$build/fuzz/corpus/$name" "fuzz/corpus/$name"
fi
