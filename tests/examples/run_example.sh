#!/bin/sh
# Builds one host program of examples/ and runs it against the module just built: it
# crops a hand-made 3 x 2 file, under a plain name and under names outside ASCII, and
# the bytes written must be the expected 2 x 1 file. Exits 77 (skipped) when the
# language's tools are missing.
#   run_example.sh LANGUAGE SOURCE_DIR BUILD_DIR WORK_DIR MODULE CMAKE GENERATOR CC CXX [SANITIZE]
set -eu
language=$1
source_dir=$2
build_dir=$3
work=$4
module=$5
cmake=$6
generator=$7
cc=$8
cxx=$9
shift 9
sanitize=${1:-}
examples=$source_dir/examples

skip() {
    echo "SKIPPED: $1"
    exit 77
}
have() { command -v "$1" >/dev/null 2>&1; }

# Writes the bytes given as decimal numbers.
bytes() {
    for byte in "$@"; do
        # shellcheck disable=SC2059
        printf "\\$(printf %03o "$byte")"
    done
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"

# A 3 x 2 file at 24 bits whose pixel (x, y) is blue 10 + x, green 20 + y, red 30,
# stored bottom row first, each row padded to 12 bytes.
{
    bytes 66 77 78 0 0 0 0 0 0 0 54 0 0 0
    bytes 40 0 0 0 3 0 0 0 2 0 0 0 1 0 24 0 0 0 0 0 24 0 0 0 196 14 0 0 196 14 0 0 0 0 0 0 0 0 0 0
    bytes 10 21 30 11 21 30 12 21 30 0 0 0
    bytes 10 20 30 11 20 30 12 20 30 0 0 0
} >source.bmp
# The 2 x 1 rectangle at column 1, row 1: pixels (1, 1) and (2, 1).
{
    bytes 66 77 62 0 0 0 0 0 0 0 54 0 0 0
    bytes 40 0 0 0 2 0 0 0 1 0 0 0 1 0 24 0 0 0 0 0 8 0 0 0 196 14 0 0 196 14 0 0 0 0 0 0 0 0 0 0
    bytes 11 21 30 12 21 30 0 0
} >expected.bmp

# Names outside ASCII: two bytes, three bytes and a surrogate pair in UTF-16.
accented=$(printf 'caf\303\251-\346\227\245-\360\237\230\200.bmp')
cp source.bmp "$accented"
names="source.bmp $accented"

flags=
if [ -n "$sanitize" ]; then
    flags="-fsanitize=$sanitize"
fi

case $language in
c)
    # shellcheck disable=SC2086
    "$cc" $flags -std=c11 -Wall -Wextra -Werror "$examples/c/crop.c" -ldl -o crop
    run() { ./crop "$module" "$1" "$2" 2 1 1 1; }
    ;;
cpp)
    "$cmake" --install "$build_dir" --prefix "$work/prefix" >install.log
    "$cmake" -S "$examples/cpp" -B build -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags -Wall -Wextra -Werror" \
        -DCMAKE_BUILD_TYPE=Release >configure.log
    "$cmake" --build build >build.log
    run() { ./build/crop "$1" "$2" 2 1 1 1; }
    ;;
python)
    have python3 || skip "python3 not found (Debian package python3)"
    # A Linux name need not be UTF-8: Python carries its bytes to the module as lone
    # surrogates.
    other=$(printf 'not-utf8-\377\351.bmp')
    cp source.bmp "$other"
    names="$names $other"
    run() { python3 "$examples/python/crop.py" "$module" "$1" "$2" 2 1 1 1; }
    ;;
csharp)
    have mcs || skip "mcs not found (Debian package mono-mcs)"
    have mono || skip "mono not found (Debian package mono-runtime)"
    mcs -warnaserror -out:Crop.exe "$examples/csharp/Crop.cs"
    run() { LD_LIBRARY_PATH=$(dirname "$module") mono Crop.exe "$1" "$2" 2 1 1 1; }
    ;;
*)
    echo "unknown language $language"
    exit 2
    ;;
esac

for name in $names; do
    rm -f "out-$name"
    run "$name" "out-$name"
    cmp "out-$name" expected.bmp
    echo "$language: $name cropped as expected"
done
