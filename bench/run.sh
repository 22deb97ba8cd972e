#!/usr/bin/env bash
# Time, throughput and peak memory of pointdists and cyclecost on 10 million
# random points, standard input from the file and from a pipe, beside
# `wc -l < FILE` and `cat FILE | wc -l` in the same run, with the ratios (the
# median of runs paired with wc -l) and the peak against input + 16 B a line
# + 8 MiB; the plain awk sum a user would write for the tour length; and the
# reader on two hostile lines. Prints figures; asserts nothing.
# Usage: bash bench/run.sh [POINTS]   (RUNS=5: best of, and pairs for ratios)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
install_missing "${build_packages[@]}" time gawk
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSP_TESTS=OFF >/dev/null
cmake --build build/bench -j "$(nproc)" >/dev/null
bin=build/bench
points=${1:-10000000}
runs=${RUNS:-5}
data=bench/data
mkdir -p "$data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Fixed-seed point files: one spanning the whole 32-bit range, one within
# +-10^6, one from 0 to 20000.
generate() {  # FILE SPAN OFFSET
    [ -s "$1" ] || gawk -v n="$points" -v span="$2" -v offset="$3" 'BEGIN {
        srand(20261221)
        for (i = 0; i < n; i++) printf "(%d,%d)\n", int(rand() * span) - offset, int(rand() * span) - offset
    }' > "$1"
}
wide=$data/wide-$points.txt
near=$data/near-$points.txt
small=$data/small-$points.txt
generate "$wide" 4294967296 2147483648
generate "$near" 2000001 1000000
generate "$small" 20001 0

# The tour length as a user would write it in awk: no wrap, one rounding.
awkSum='BEGIN { FS = "[(,)]" }
NR == 1 { x1 = $2; y1 = $3 }
NR > 1 { s += sqrt(($2 - x) ^ 2 + ($3 - y) ^ 2) }
{ x = $2; y = $3 }
END { print s + sqrt((x - x1) ^ 2 + (y - y1) ^ 2) }'

# FILE FROM COMMAND...: one run, standard input from the file itself
# (FROM=file) or from `cat FILE |` (FROM=pipe), standard output to $sink.
# The wall time is taken around /usr/bin/time (and cat) to the microsecond
# (its %e counts hundredths, too coarse for wc -l); the peak resident size of
# COMMAND comes from it. Leaves the seconds and KiB in $once and $onceKib.
sink=$tmp/out
runOnce() {
    local file=$1 from=$2 start end
    shift 2
    start=$EPOCHREALTIME
    if [ "$from" = pipe ]; then
        cat "$file" | /usr/bin/time -f '%M' -o "$tmp/time" "$@" > "$sink" || true
    else
        /usr/bin/time -f '%M' -o "$tmp/time" "$@" < "$file" > "$sink" || true
    fi
    end=$EPOCHREALTIME
    once=$(gawk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    onceKib=$(tail -n 1 "$tmp/time")
}

# FILE FROM LABEL COMMAND...: one row for the best of $runs runs. Leaves the
# seconds and KiB of the row in $seconds and $kib.
measure() {
    local file=$1 from=$2 label=$3 run
    shift 3
    seconds="" kib=""
    cat "$file" > /dev/null
    for ((run = 0; run < runs; run++)); do
        runOnce "$file" "$from" "$@"
        if [ -z "$seconds" ] || gawk -v a="$once" -v b="$seconds" 'BEGIN { exit !(a < b) }'; then
            seconds=$once kib=$onceKib
        fi
    done
    local out=""
    [ "$sink" = /dev/null ] || out=$(head -c 24 "$sink" | tr -d '\n')
    gawk -v l="$label" -v s="$seconds" -v k="$kib" -v b="$(stat -c %s "$file")" -v n="$(wc -l < "$file")" \
        -v out="$out" 'BEGIN {
        t = s > 0 ? s : 0.0005
        printf "%-32s %8.3f s %8.0f MB/s %7.2f Mpoints/s %8.1f MiB peak   %s\n", l, s, b / 1e6 / t, n / 1e6 / t, k / 1024, out
    }'
}

# FILE FROM COMMAND...: the ratio of COMMAND's time to wc -l's, each run of
# it paired with a run of wc -l from the same input just before, so that a
# change in the machine's pace between rows does not count; the median of
# $runs pairs. Leaves it in $ratio and the largest peak of COMMAND in $peakKib.
pairedRatio() {
    local file=$1 from=$2 run ratios="" base
    shift 2
    peakKib=0
    for ((run = 0; run < runs; run++)); do
        local kept=$sink
        sink=/dev/null
        runOnce "$file" "$from" wc -l
        sink=$kept
        base=$once
        runOnce "$file" "$from" "$@"
        ratios="$ratios $(gawk -v a="$once" -v b="$base" 'BEGIN { printf "%.3f", a / (b > 0 ? b : 0.0005) }')"
        [ "$onceKib" -gt "$peakKib" ] && peakKib=$onceKib
    done
    ratio=$(echo $ratios | tr ' ' '\n' | sort -g | gawk '{ r[NR] = $1 } END { print NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }')
}

# PROGRAM FILE-RATIO FILE-KIB PIPE-RATIO PIPE-KIB: the paired ratios to wc -l
# from the file and from a pipe, and the peaks, against their targets.
verdict() {
    gawk -v p="$1" -v rf="$2" -v fk="$3" -v rq="$4" -v qk="$5" -v bound="$bound" 'BEGIN {
        missed = ""
        if (rf > 6) missed = missed " file"
        if (rq > 2) missed = missed " pipe"
        if (fk * 1024 > bound || qk * 1024 > bound) missed = missed " peak"
        printf "%-32s %5.1f times wc -l from the file (target 6), %4.1f times from a pipe (target 2), median of" \
            " pairs; peak %.1f and %.1f MiB (bound %.1f)%s\n", p ":", rf, rq, fk / 1024, qk / 1024, bound / 1048576,
            missed == "" ? "" : "   MISSED:" missed
    }'
}

for file in "$wide" "$near" "$small"; do
    bytes=$(stat -c %s "$file")
    lines=$(wc -l < "$file")
    bound=$((bytes + 16 * lines + 8 * 1048576))
    echo "== $(basename "$file"): $bytes bytes, $lines lines (input + 16 B a line + 8 MiB: $((bound / 1048576)) MiB)"
    sink=$tmp/out
    measure "$file" file "wc -l < FILE" wc -l
    measure "$file" pipe "cat FILE | wc -l" wc -l
    for program in pointdists cyclecost; do
        # pointdists' list is as long as its input: it goes to /dev/null.
        [ "$program" = pointdists ] && sink=/dev/null || sink=$tmp/out
        measure "$file" file "$program < FILE" "$bin/$program/$program"
        measure "$file" pipe "cat FILE | $program" "$bin/$program/$program"
        pairedRatio "$file" file "$bin/$program/$program"
        fromFile=$ratio fileKib=$peakKib
        pairedRatio "$file" pipe "$bin/$program/$program"
        verdict "$program" "$fromFile" "$fileKib" "$ratio" "$peakKib"
    done
    sink=$tmp/out
    measure "$file" file "awk sum" gawk "$awkSum"
done

echo "== hostile lines (each followed by a second point, so that it is parsed)"
nested=$data/nested.txt
[ -s "$nested" ] || { gawk 'BEGIN { for (i = 0; i < 1000000; i++) printf "("; printf "1,2"; for (i = 0; i < 1000000; i++) printf ")"; print "" }'; echo "(0,0)"; } > "$nested"
measure "$nested" file "pointdists, 10^6 parentheses" "$bin/pointdists/pointdists"
literal=$data/literal.txt
[ -s "$literal" ] || { printf '('; head -c 10000000 /dev/zero | tr '\0' '7'; printf ',1e'; head -c 1000000 /dev/zero | tr '\0' '9'; printf ')\n(0,0)\n'; } > "$literal"
measure "$literal" file "pointdists, 10^7-digit literal" "$bin/pointdists/pointdists"
