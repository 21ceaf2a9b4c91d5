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

# shellcheck source=tests/examples/example_files.sh
. "$source_dir/tests/examples/example_files.sh"

rm -rf "$work"
mkdir -p "$work"
cd "$work"

write_example_files
cp source.bmp "$accented"
names="source.bmp $accented"
# A Linux name need not be UTF-8: the hosts that can take such names carry each byte that
# is not to the module as a lone surrogate.
other=$(printf 'not-utf8-\377\351.bmp')
cp source.bmp "$other"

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
    names="$names $other"
    run() { ./build/crop "$1" "$2" 2 1 1 1; }
    ;;
python)
    have python3 || skip "python3 not found (Debian package python3)"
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

if [ "$language" = cpp ]; then
    # A number that is not a whole number is refused before anything is cropped.
    for bad in abc 2px 4294967297; do
        status=0
        ./build/crop source.bmp refused.bmp "$bad" 1 1 1 2>refused.log || status=$?
        if [ "$status" -ne 2 ] || [ -e refused.bmp ]; then
            echo "cpp: \"$bad\" as the width exited $status, not 2, or cropped all the same"
            cat refused.log
            exit 1
        fi
    done
    echo "cpp: numbers that are not whole numbers refused"
fi
