#!/usr/bin/env bash
# Installs a build tree into a fresh prefix and, with each compiler named,
# builds the project caller/ against it twice, once through its CMake package
# and once with the plain compiler lines of the README, and runs what it
# built; then compiles every installed header on its own.
#   caller_test.sh BUILD POINTDISTS FLAGS COMPILER...
# POINTDISTS is the build's own program, FLAGS what every compile and link of
# the caller adds (empty, or the sanitizers the libraries were built with).
set -euo pipefail
build=$1 reference=$2 flags=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
readme=$here/../README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "caller_test: $*" >&2
    exit 1
}

# The README shows caller/CMakeLists.txt as its first cmake block, and its
# plain compiler lines are the ones run below.
awk '/^```cmake$/ { on = 1; next } /^```$/ && on { exit } on' "$readme" |
    diff - "$here/caller/CMakeLists.txt" >/dev/null || fail "the README's cmake block is not caller/CMakeLists.txt"
plain=$(grep -E '^(g\+\+|c\+\+) ' "$readme" | grep -F 'PREFIX/') || fail "no plain compiler line in the README"

# Runs a program on standard input and compares what it writes and its exit
# status with what is expected.
expect() {
    local program=$1 input=$2 out=$3 err=$4 status=$5 got_status=0
    printf '%s' "$input" | "$program" >"$work/out" 2>"$work/err" || got_status=$?
    [ "$(cat "$work/out"; echo .)" = "$out." ] || fail "$program: standard output $(cat "$work/out")"
    [ "$(cat "$work/err"; echo .)" = "$err." ] || fail "$program: standard error $(cat "$work/err")"
    [ "$got_status" = "$status" ] || fail "$program: exit status $got_status"
}

# The tour and the distances of the same five points, one of which goes back
# into the queue once before it goes in.
check() {
    local dir=$1
    expect "$dir/tour" $'(0,0)\n(10,0)\n(1,0)\n(5,0)\n(9,0)\n' $'(9,0)\n(10,0)\n(5,0)\n(1,0)\n(0,0)\n' "" 0
    expect "$dir/pointdists" $'(0,0)\n(10,0)\n(1,0)\n(5,0)\n(9,0)\n' $'[100,81,16,16]\n' "" 0
    expect "$dir/pointdists" $'(0,0)\nbroken\n' "" $'pointdists: no parse: not point text\n' 1
    expect "$dir/tour" $'(0,0)\n(1,1)\nbroken\n' "" $'tour: no parse: not point text\n' 1
    "$dir/pointdists" < "$here/../samples/berlin52.txt" > "$work/sample"
    "$reference" < "$here/../samples/berlin52.txt" | cmp -s - "$work/sample" ||
        fail "$dir/pointdists differs from the build's pointdists on samples/berlin52.txt"
}

for compiler in "$@"; do
    echo "$compiler: the CMake package"
    cmake -S "$here/caller" -B "$work/$compiler-cmake" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
    cmake --build "$work/$compiler-cmake" >/dev/null
    check "$work/$compiler-cmake"

    echo "$compiler: the plain compiler lines"
    mkdir "$work/$compiler-plain"
    cp "$here/caller/tour.cpp" "$work/$compiler-plain/"
    while read -r -a words; do
        # shellcheck disable=SC2086 # FLAGS is a list of words
        (cd "$work/$compiler-plain" && "$compiler" "${words[@]:1}" $flags)
    done <<< "${plain//PREFIX/$prefix}"
    check "$work/$compiler-plain"

    echo "$compiler: every installed header on its own"
    while read -r header; do
        echo "#include \"${header#"$prefix/include/tsptools/"}\"" |
            "$compiler" -std=c++20 -Wall -Wextra -Wpedantic -Werror -I "$prefix/include/tsptools" -x c++ -fsyntax-only - ||
            fail "$header does not compile on its own with $compiler"
    done < <(find "$prefix/include/tsptools" -name '*.hpp' | sort)
done
echo "caller_test: passed with $*"
