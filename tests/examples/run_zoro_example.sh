#!/bin/sh
# Builds the hosts of libzoro in one language of examples/ and runs them against the
# library just built, on the hand-made 3 x 2 file of run_example.sh: the region read must
# print the expected pixel under plain names and names outside ASCII, a source cut short
# must give a warning and the pixels all the same, and a missing source, a source that is
# not BMP and numbers that are not whole numbers must be refused with their own exit
# status and words. The C crop must write the expected 2 x 1 file. Exits 77 (skipped)
# when the language's tools are missing.
#   run_zoro_example.sh LANGUAGE SOURCE_DIR BUILD_DIR WORK_DIR CC CXX [SANITIZE]
set -eu
language=$1
source_dir=$2
build_dir=$3
work=$4
cc=$5
cxx=$6
shift 6
sanitize=${1:-}
examples=$source_dir/examples
library=$build_dir/libzoro.so.2

# shellcheck source=tests/examples/example_files.sh
. "$source_dir/tests/examples/example_files.sh"

# expect STATUS TEXT COMMAND...: COMMAND must exit with STATUS and say TEXT (in any case)
# on its standard error, or, when TEXT is empty, say nothing there.
expect() {
    want=$1
    text=$2
    shift 2
    status=0
    "$@" >stdout.txt 2>stderr.txt || status=$?
    if [ "$status" -ne "$want" ]; then
        echo "$language: $* exited $status, not $want:"
        cat stderr.txt
        exit 1
    fi
    if [ -z "$text" ] && [ -s stderr.txt ]; then
        echo "$language: $* said more than expected:"
        cat stderr.txt
        exit 1
    fi
    if [ -n "$text" ] && ! grep -qi -- "$text" stderr.txt; then
        echo "$language: $* did not say \"$text\":"
        cat stderr.txt
        exit 1
    fi
}

# printed WHAT LINE: LINE must be what the host printed.
printed() {
    printf '%s\n' "$2" >line.txt
    if ! cmp -s line.txt stdout.txt; then
        echo "$language: $1 printed, not \"$2\":"
        cat stdout.txt
        exit 1
    fi
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"

write_example_files
echo "not a picture" >not-bmp.bmp

cp source.bmp "$accented"
# A Linux name need not be UTF-8; the hosts that take names as bytes must pass it on.
other=$(printf 'not-utf8-\377\351.bmp')
cp source.bmp "$other"
names="source.bmp $accented"

flags=
if [ -n "$sanitize" ]; then
    flags="-fsanitize=$sanitize"
fi

# The rectangle of 2 x 1 at (1, 1), WIDTH HEIGHT LEFT TOP as bmptool and the module take
# it, and the line the host prints; then one of 2 x 2 at (-1, -1), whose top-left pixel is
# outside the picture, so zero.
box="2 1 1 1"
line="2x1, top-left 30 21 11"
outside_box="2 2 -1 -1"
# On the file cut short, the rectangle of 2 x 2 at (1, 0) takes its missing top row.
cut_box="2 2 1 0"
outside_line="2x2, top-left 0 0 0"

case $language in
c)
    for program in zoro_read_region zoro_crop; do
        # shellcheck disable=SC2086
        "$cc" $flags -std=c11 -Wall -Wextra -Werror -I"$source_dir/c_library" \
            "$examples/c/$program.c" "$library" -Wl,-rpath,"$build_dir" -o $program
    done
    region() { ./zoro_read_region "$@"; }
    names="$names $other"
    ;;
cpp)
    # shellcheck disable=SC2086
    "$cxx" $flags -std=c++17 -Wall -Wextra -Werror -I"$source_dir/c_library" \
        "$examples/cpp/zoro_read_region.cpp" "$library" -Wl,-rpath,"$build_dir" -o zoro_read_region
    region() { ./zoro_read_region "$@"; }
    names="$names $other"
    ;;
python)
    # The system's Python, which has the Debian packages.
    python=/usr/bin/python3
    [ -x "$python" ] || skip "$python not found (Debian package python3)"
    "$python" -c "import numpy" 2>/dev/null || skip "numpy not found (Debian package python3-numpy)"
    region() { PYTHONPATH=$build_dir/python "$python" "$examples/python/read_region.py" "$@"; }
    # Its box is (left, top, right, bottom), and it prints the array's shape.
    box="1 1 3 2"
    line="shape (1, 2, 3)
top-left [30, 21, 11]"
    outside_box="-1 -1 1 1"
    cut_box="1 0 3 2"
    outside_line="shape (2, 2, 3)
top-left [0, 0, 0]"
    names="$names $other"
    ;;
csharp)
    have mcs || skip "mcs not found (Debian package mono-mcs)"
    have mono || skip "mono not found (Debian package mono-runtime)"
    mcs -warnaserror -out:ZoroRegion.exe "$examples/csharp/ZoroRegion.cs"
    # The library by its full name: the build need not have made libzoro.so beside it.
    printf '<configuration>\n  <dllmap dll="zoro" target="%s"/>\n</configuration>\n' \
        "$library" >ZoroRegion.exe.config
    region() { mono ZoroRegion.exe "$@"; }
    ;;
*)
    echo "unknown language $language"
    exit 2
    ;;
esac
# The box without its last number, for the numbers that are not numbers.
box_head=${box% *}

for name in $names; do
    # shellcheck disable=SC2086
    expect 0 "" region "$name" $box
    printed "$name" "$line"
    echo "$language: $name read as expected"
done
# shellcheck disable=SC2086
expect 0 "" region source.bmp $outside_box
printed "$outside_box" "$outside_line"
# A rectangle in the rows a cut file holds is whole; one that takes a missing row warns.
# shellcheck disable=SC2086
expect 0 "" region cut.bmp $box
printed cut.bmp "$line"
# shellcheck disable=SC2086
expect 0 warning region cut.bmp $cut_box
# shellcheck disable=SC2086
expect 1 "no such file" region missing.bmp $box
# shellcheck disable=SC2086
expect 1 "not a BMP file" region not-bmp.bmp $box
for bad in abc 2px 1.5 1e3 ""; do
    # shellcheck disable=SC2086
    expect 2 "whole number" region source.bmp $box_head "$bad"
done
# shellcheck disable=SC2086
expect 2 4294967297 region source.bmp $box_head 4294967297
echo "$language: a source cut short, failures and bad numbers as expected"

if [ "$language" = c ]; then
    for name in $names; do
        expect 0 "" ./zoro_crop "$name" "out-$name" 2 1 1 1
        cmp "out-$name" expected.bmp
        echo "c: $name cropped as expected"
    done
    expect 0 "" ./zoro_crop cut.bmp out-cut.bmp 2 1 1 1
    cmp out-cut.bmp expected.bmp
    expect 0 warning ./zoro_crop cut.bmp out-cut-top.bmp 2 2 1 0
    # A refused crop writes nothing.
    expect 1 "no such file" ./zoro_crop missing.bmp refused.bmp 2 1 1 1
    expect 1 "not a BMP file" ./zoro_crop not-bmp.bmp refused.bmp 2 1 1 1
    for bad in abc 2px 1.5 1e3 "" 4294967297; do
        expect 2 "whole number" ./zoro_crop source.bmp refused.bmp 2 1 1 "$bad"
    done
    if [ -e refused.bmp ]; then
        echo "c: a refused crop wrote its destination"
        exit 1
    fi
    echo "c: a source cut short, failures and bad numbers of the crop as expected"
fi
