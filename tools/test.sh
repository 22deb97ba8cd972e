#!/usr/bin/env bash
# Builds everything and runs every test: an optimised build, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the point-text fuzzer
# for a fixed number of runs from a fixed seed. Fails on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing "${build_packages[@]}" "${test_packages[@]}"
jobs=$(nproc)

for build in release sanitize; do
    options=(-DCMAKE_BUILD_TYPE=Release)
    [ "$build" = sanitize ] && options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSP_SANITIZE=ON)
    cmake -S . -B "build/$build" -G Ninja "${options[@]}" >/dev/null
    cmake --build "build/$build" -j "$jobs"
    ctest --test-dir "build/$build" --output-on-failure -j "$jobs"
done

CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DTSP_FUZZ=ON -DTSP_TESTS=OFF >/dev/null
cmake --build build/fuzz --target ParsePoint_fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build/fuzz/fuzz/ParsePoint_fuzz -seed=1 -runs=300000 -max_len=256 "$corpus" fuzz/corpus
echo "fuzz: 300000 runs, no failure"
