#!/usr/bin/env bash
# Time and peak memory of `insertion` on 10^4 to 10^6 uniform random points of
# [0, 20000]^2 and on the Mona Lisa set, beside the plain composition
# (allnnEval, startTour, nonTour, growIter) on 2000 to 8000 points; then the
# growth exponent of `insertion` over 10^4 to 10^6 and its speed-up on the
# plain composition. Each run is a process of its own, so that its peak
# resident memory is its own. Prints figures; asserts nothing.
# Usage: bash bench/insertion.sh   (RUNS=3: best of)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing "${build_packages[@]}" time gawk
bin=build/insertion-bench
cmake -S . -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSP_TESTS=OFF >/dev/null
cmake --build "$bin" --target insertion_bench >/dev/null
bench=$bin/bench/insertion_bench
runs=${RUNS:-3}
log=$(mktemp)
trap 'rm -f "$log" "$log.time"' EXIT

# ROAD SIZE LABEL [INPUT]: one row for the best of $runs runs, since the
# machine's speed drifts; the seconds are the build of the tour alone, the
# peak memory the largest of the whole process.
run() {
    local road=$1 size=$2 label=$3 input=${4:-/dev/null}
    local line kilobytes=0 points seconds='' run time
    for ((run = 0; run < runs; ++run)); do
        line=$(/usr/bin/time -f '%M' -o "$log.time" "$bench" "$road" "$size" < "$input")
        kilobytes=$(gawk -v a="$kilobytes" -v b="$(cat "$log.time")" 'BEGIN { print (b > a ? b : a) }')
        read -r _ points time _ <<< "$line"
        seconds=$(gawk -v a="$seconds" -v b="$time" 'BEGIN { print (a == "" || b < a ? b : a) }')
    done
    echo "$road $label $points $seconds" >> "$log"
    gawk -v r="$road" -v l="$label" -v n="$points" -v s="$seconds" -v k="$kilobytes" \
        'BEGIN { printf "%-9s %-9s %8d %10.4f s %9.1f MB\n", r, l, n, s, k / 1024 }'
}

printf '%-9s %-9s %8s %12s %12s\n' road input points time 'peak memory'
for n in 2000 4000 8000; do run plain "$n" uniform; done
for n in 2000 4000 8000 10000 100000 1000000; do run insertion "$n" uniform; done
run insertion - mona-lisa bench/mona-lisa100K.txt

gawk '
    $2 == "uniform" { t[$1, $3] = $4 }
    END {
        printf "growth of insertion over 10^4 to 10^6: n^%.2f\n", log(t["insertion", 1000000] / t["insertion", 10000]) / log(100)
        for (n = 2000; n <= 8000; n *= 2) {
            printf "speed-up on the plain composition at %d points: %.0fx\n", n, t["plain", n] / t["insertion", n]
        }
    }' "$log"
