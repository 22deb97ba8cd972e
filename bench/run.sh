#!/usr/bin/env bash
# Time, throughput and peak memory of the programs on 10 million random
# points, beside `wc -l` on the same file, and the parser on two hostile
# lines. Prints figures; asserts nothing. Usage: bash bench/run.sh [POINTS]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing "${build_packages[@]}" time gawk
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSP_TESTS=OFF >/dev/null
cmake --build build/bench -j "$(nproc)" >/dev/null
bin=build/bench
points=${1:-10000000}
data=bench/data
mkdir -p "$data"

# Fixed-seed point files: one spanning the whole 32-bit range, one small.
generate() {  # FILE SPAN OFFSET
    [ -s "$1" ] || gawk -v n="$points" -v span="$2" -v offset="$3" 'BEGIN {
        srand(20261221)
        for (i = 0; i < n; i++) printf "(%d,%d)\n", int(rand() * span) - offset, int(rand() * span) - offset
    }' > "$1"
}
wide=$data/wide-$points.txt
small=$data/small-$points.txt
generate "$wide" 4294967296 2147483648
generate "$small" 20001 0

# FILE LABEL COMMAND...: one row of wall time, MB/s, points/s and peak memory.
measure() {
    local file=$1 label=$2
    shift 2
    local bytes lines
    bytes=$(stat -c %s "$file")
    lines=$(wc -l < "$file")
    /usr/bin/time -f '%e %M' -o "$data/time.txt" "$@" < "$file" > /dev/null
    read -r seconds kilobytes < "$data/time.txt"
    gawk -v l="$label" -v s="$seconds" -v k="$kilobytes" -v b="$bytes" -v n="$lines" 'BEGIN {
        t = s > 0 ? s : 0.005
        printf "%-34s %8.2f s %9.1f MB/s %12.0f points/s %9.1f MB peak\n", l, s, b / 1e6 / t, n / t, k / 1024
    }'
}

for file in "$wide" "$small"; do
    echo "== $(basename "$file"): $(stat -c %s "$file") bytes, $(wc -l < "$file") lines"
    measure "$file" "wc -l" wc -l
    measure "$file" "pointdists" "$bin/pointdists/pointdists"
    if [ -f bench/cyclecost.sh ] && [ -x "$bin/cyclecost/cyclecost" ]; then
        bash bench/cyclecost.sh "$file" "$bin/cyclecost/cyclecost"
    fi
done

echo "== hostile lines (each followed by a second point, so that it is parsed)"
nested=$data/nested.txt
[ -s "$nested" ] || { gawk 'BEGIN { for (i = 0; i < 1000000; i++) printf "("; printf "1,2"; for (i = 0; i < 1000000; i++) printf ")"; print "" }'; echo "(0,0)"; } > "$nested"
measure "$nested" "pointdists, 10^6 parentheses" "$bin/pointdists/pointdists"
literal=$data/literal.txt
[ -s "$literal" ] || { printf '('; head -c 10000000 /dev/zero | tr '\0' '7'; printf ',1e'; head -c 1000000 /dev/zero | tr '\0' '9'; printf ')\n(0,0)\n'; } > "$literal"
measure "$literal" "pointdists, 10^7-digit literal" "$bin/pointdists/pointdists"
