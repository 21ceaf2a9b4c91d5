#!/bin/sh
# The README's first command needs only a compiler, CMake and Ninja: the sample preset,
# configured with the test framework and the benchmark library out of reach, builds the
# module and bmptool and crops the bundled sample to the bytes the tested bmptool gives.
#   run_sample_preset.sh SOURCE_DIR WORK_DIR CMAKE BMPTOOL
set -eu
source_dir=$1
work=$2
cmake=$3
bmptool=$4

rm -rf "$work"
mkdir -p "$work"
"$cmake" --preset sample -S "$source_dir" -B "$work/tree" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log"
    exit 1
}
"$cmake" --build "$work/tree" --target crop_sample
"$bmptool" crop "$source_dir/tools/sample/sample.bmp" "$work/expected.bmp" 32 24 16 12
cmp "$work/tree/sample-crop.bmp" "$work/expected.bmp"
