#!/usr/bin/env bash
# Builds the programs and runs them on the bundled sample, a tour through 52
# places in Berlin: its squared leg lengths, its length, and a screenshot of
# the viewer's window.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing "${build_packages[@]}" "${demo_packages[@]}"
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSP_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)"
sample=samples/berlin52.txt
echo "pointdists < $sample"
build/demo/pointdists/pointdists < "$sample"
echo "cyclecost < $sample"
build/demo/cyclecost/cyclecost < "$sample"
bash tools/screenshot.sh build/demo/tourshow/tourshow "$sample" build/tourshow.png
echo "tourshow < $sample: screenshot in build/tourshow.png"
