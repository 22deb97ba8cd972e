#!/usr/bin/env bash
# Wall time, throughput and peak memory of cyclecost beside `wc -l` and the
# plain awk sum over the same point text. Prints figures; asserts nothing.
#
#   bash bench/cyclecost.sh [POINTS_FILE [CYCLECOST]]
#
# Without a file, 10 million random points over the whole 32-bit range
# (fixed seed) are made once into bench/data/. Without a program, the one in
# build/bench is used, built first when it is missing. Each command reads the
# file as its standard input; the best of $RUNS runs (3) is shown, after one
# read to warm the page cache.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
runs=${RUNS:-3}

points=${1:-}
if [[ -z $points ]]; then
  points=$here/data/wide-10000000.txt
  if [[ ! -s $points ]]; then
    mkdir -p "$here/data"
    echo "making $points" >&2
    gawk 'BEGIN {
      srand(20261221)
      for (i = 0; i < 10000000; i++)
        printf "(%d,%d)\n", int(rand() * 4294967296) - 2147483648, int(rand() * 4294967296) - 2147483648
    }' > "$points.tmp"
    mv "$points.tmp" "$points"
  fi
fi
[[ -r $points ]] || { echo "cyclecost.sh: cannot read $points" >&2; exit 1; }

cyclecost=${2:-}
if [[ -z $cyclecost ]]; then
  cyclecost=$root/build/bench/cyclecost/cyclecost
  if [[ ! -x $cyclecost ]]; then
    cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSP_TESTS=OFF > /dev/null
    cmake --build "$root/build/bench" --target cyclecost > /dev/null
  fi
fi
[[ -x $cyclecost ]] || { echo "cyclecost.sh: no program at $cyclecost" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "cyclecost.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }

bytes=$(stat -c %s "$points")
lines=$(wc -l < "$points")
cat "$points" > /dev/null

# The sum as a user would write it in awk: no wrap-around, one rounding.
sumScript='BEGIN { FS = "[(,)]" }
NR == 1 { x1 = $2; y1 = $3 }
NR > 1 { s += sqrt(($2 - x) ^ 2 + ($3 - y) ^ 2) }
{ x = $2; y = $3 }
END { print s + sqrt((x - x1) ^ 2 + (y - y1) ^ 2) }'

# Prints "seconds peak-KiB output" of the best run of the command. The wall
# time is taken around /usr/bin/time to the microsecond (its own %e counts in
# hundredths, too coarse for wc -l); the peak resident size comes from it.
measure() {
  local best="" start end kib
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$tmp/time" "$@" < "$points" > "$tmp/out"
    end=$EPOCHREALTIME
    kib=$(tail -n 1 "$tmp/time")
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [[ -z $best || $(awk -v a="$seconds" -v b="${best%% *}" 'BEGIN { print (a < b) }') == 1 ]]; then
      best="$seconds $kib"
    fi
  done
  echo "$best $(head -c 40 "$tmp/out" | tr -d '\n')"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

read -r ccTime ccKiB ccOut <<< "$(measure "$cyclecost")"
read -r wcTime wcKiB wcOut <<< "$(measure wc -l)"
read -r awkTime awkKiB awkOut <<< "$(measure awk "$sumScript")"

awk -v bytes="$bytes" -v lines="$lines" -v file="$points" \
    -v cc="$ccTime $ccKiB $ccOut" -v wc="$wcTime $wcKiB $wcOut" -v aw="$awkTime $awkKiB $awkOut" '
function row(name, fields,   f, t) {
  split(fields, f, " ")
  t = f[1] > 0 ? f[1] : 0.005
  printf "%-10s %9.3f %10.0f %10.2f %11.1f   %s\n", name, f[1], bytes / t / 1e6, lines / t / 1e6, f[2] / 1024, f[3]
}
BEGIN {
  printf "input: %s, %d lines, %.1f MB\n\n", file, lines, bytes / 1e6
  printf "%-10s %9s %10s %10s %11s   %s\n", "command", "wall s", "MB/s", "Mlines/s", "peak MiB", "output"
  row("cyclecost", cc); row("wc -l", wc); row("awk", aw)
  split(cc, c, " "); split(wc, w, " ")
  budget = (bytes + 16 * lines) / 1048576
  printf "\ncyclecost / wc -l time: %.1f (target at most 10)\n", c[1] / (w[1] > 0 ? w[1] : 0.005)
  printf "cyclecost peak memory: %.1f MiB; input + 16 B per line: %.1f MiB\n", c[2] / 1024, budget
}'
