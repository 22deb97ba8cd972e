#!/usr/bin/env bash
# Shows a point-text file with tourshow on an X server of its own and saves
# the window as a PNG picture; then ends the viewer with a key, as a user
# would, and stops the server.
#   tools/screenshot.sh TOURSHOW POINTS.txt OUT.png
# Needs: Xvfb (xvfb), the font 9x15 (xfonts-base), xwininfo (x11-utils),
# xwd (x11-apps), convert (imagemagick), xdotool.
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: $0 TOURSHOW POINTS.txt OUT.png" >&2
    exit 2
fi
tourshow=$1 points=$2 out=$3
work=$(mktemp -d)
server= viewer=
cleanup() {
    [ -n "$viewer" ] && kill "$viewer" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The first free display number from 99 on: the server writes its number to
# the pipe once it takes connections, and gives up at once on one in use.
for number in $(seq 99 199); do
    exec 3> >(cat > "$work/ready")
    Xvfb ":$number" -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 -ardelay 60000 >/dev/null 2>&1 &
    server=$!
    exec 3>&-
    for _ in $(seq 100); do
        grep -qx "$number" "$work/ready" 2>/dev/null && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    grep -qx "$number" "$work/ready" 2>/dev/null && break
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
done
[ -n "$server" ] || { echo "$0: no X server could be started" >&2; exit 1; }
export DISPLAY=":$number"

"$tourshow" < "$points" &
viewer=$!

# The window is drawn once it shows white on black and two looks at it
# agree.
previous=
for _ in $(seq 300); do
    if xwininfo -name "TSP Tour Window" 2>/dev/null | grep -q 'Map State: IsViewable'; then
        xwd -name "TSP Tour Window" -silent > "$work/shot.xwd"
        current=$(md5sum < "$work/shot.xwd")
        if [ "$current" = "$previous" ] &&
           [ "$(convert "xwd:$work/shot.xwd" -format '%[fx:maxima]' info:)" != 0 ]; then
            convert "xwd:$work/shot.xwd" -strip "png:$out"
            break
        fi
        previous=$current
    fi
    kill -0 "$viewer" 2>/dev/null || { echo "$0: tourshow ended before its window was drawn" >&2; exit 1; }
    sleep 0.1
done
[ -f "$out" ] || { echo "$0: the window was not drawn in time" >&2; exit 1; }

xdotool mousemove 500 350 key a
status=0
wait "$viewer" || status=$?
viewer=
exit "$status"
