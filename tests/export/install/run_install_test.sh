#!/bin/sh
# Installs the build tree into a scratch prefix, then builds and runs a C consumer
# (through pkg-config), a C++ consumer (through find_package) and the installed bmptool.
#   run_install_test.sh SOURCE_DIR BUILD_DIR WORK_DIR CMAKE GENERATOR CC CXX [SANITIZE]
# A build for another processor names its toolchain file in ZORO_TOOLCHAIN_FILE and the
# emulator that runs its programs in ZORO_EMULATOR (words separated by spaces).
set -eu
source_dir=$1
build_dir=$2
work=$3
cmake=$4
generator=$5
cc=$6
cxx=$7
sanitize=${8:-}
emulator=${ZORO_EMULATOR:-}
toolchain=${ZORO_TOOLCHAIN_FILE:-}

# A sanitized library needs its runtime in every program that links it.
flags=
if [ -n "$sanitize" ]; then
    flags="-fsanitize=$sanitize"
fi

prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build_dir" --prefix "$prefix" >"$work/install.log"

libdir=$(dirname "$(find "$prefix" -name ZororazORADode.pc)")/..
cd "$work"

echo "C consumer, through pkg-config"
command -v pkg-config >/dev/null || { echo "pkg-config not found (Debian package pkg-config)"; exit 1; }
export PKG_CONFIG_PATH="$libdir/pkgconfig"
version=$(pkg-config --modversion ZororazORADode)
[ "$version" = 1.0.0.1 ] || { echo "pkg-config gives version $version"; exit 1; }
# shellcheck disable=SC2046
"$cc" $flags -std=c11 -Wall -Werror "$source_dir/tests/export/install/consumer.c" \
    $(pkg-config --cflags --libs ZororazORADode) -Wl,-rpath,"$libdir" -o c_consumer
$emulator ./c_consumer

echo "C consumer of the C library, through pkg-config"
[ "$(pkg-config --modversion zoro)" = "$(sed -n 's/^#define ZORO_VERSION_TEXT "\(.*\)"$/\1/p' "$source_dir/c_library/zoro.h")" ] ||
    { echo "pkg-config gives zoro version $(pkg-config --modversion zoro)"; exit 1; }
libs=$(pkg-config --libs zoro)
case "${libs% }" in
"-L"*" -lzoro") ;;
*)
    echo "pkg-config gives: $libs"
    exit 1
    ;;
esac
# shellcheck disable=SC2046
"$cc" $flags -std=c11 -Wall -Werror "$source_dir/tests/export/install/zoro_consumer.c" \
    $(pkg-config --cflags --libs zoro) -Wl,-rpath,"$libdir" -o zoro_consumer
$emulator ./zoro_consumer
cmp zoro-out.bmp c-out.bmp

echo "C++ consumer, through find_package"
"$cmake" -S "$source_dir/tests/export/install" -B cxx -G "$generator" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_BUILD_TYPE=Release ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >cxx-configure.log
"$cmake" --build cxx >cxx-build.log
$emulator ./cxx/cxx_consumer

echo "The installed bmptool finds the installed module through its run path"
# Its own folder, where the build tree keeps the module, then the prefix's library folder;
# never an empty entry, which the loader would take for the current folder.
readelf -d "$prefix/bin/bmptool" | grep -F 'ath: [$ORIGIN:$ORIGIN/../lib]' || {
    echo "the installed bmptool's run path is not \$ORIGIN:\$ORIGIN/../lib"
    exit 1
}
$emulator "$prefix/bin/bmptool" crop c-in.bmp tool-out.bmp 1 1 1 0
cmp tool-out.bmp c-out.bmp
echo "... also once the installed tree is moved"
mv "$prefix" "$work/moved"
env -u LD_LIBRARY_PATH $emulator "$work/moved/bin/bmptool" crop c-in.bmp moved-out.bmp 1 1 1 0
mv "$work/moved" "$prefix"
cmp moved-out.bmp c-out.bmp
echo "The installed Python package finds the installed C library by itself"
package=$prefix/lib/python3/dist-packages
if [ -n "$emulator" ] || [ -n "$sanitize" ]; then
    echo "skipped: the C library is built for another processor or with sanitizers"
elif ! /usr/bin/python3 -c "import numpy" 2>/dev/null; then
    echo "skipped: python3-numpy not installed"
else
    env -u LD_LIBRARY_PATH PYTHONPATH="$package" /usr/bin/python3 -c \
        "import zoro; zoro.crop('c-in.bmp', 'python-out.bmp', (1, 0, 2, 1))"
    cmp python-out.bmp c-out.bmp
fi
echo "The installed bmptool and Python package find the installed viewer of the pyramid's page"
viewer=$prefix/share/zoro/openseadragon
if [ ! -f "$viewer/openseadragon.min.js" ]; then
    echo "skipped: this build has no viewer (fetched where npm is found, Debian package nodejs)"
else
    env -u ZORO_VIEWER_DIR $emulator "$prefix/bin/bmptool" pyramid c-in.bmp tool-page --viewer
    cmp tool-page_viewer/openseadragon.min.js "$viewer/openseadragon.min.js"
    [ -f tool-page.html ] || { echo "the installed bmptool wrote no page"; exit 1; }
    if [ -z "$emulator" ] && [ -z "$sanitize" ] && /usr/bin/python3 -c "import numpy" 2>/dev/null; then
        env -u LD_LIBRARY_PATH -u ZORO_VIEWER_DIR PYTHONPATH="$package" /usr/bin/python3 -c \
            "import zoro; zoro.pyramid('c-in.bmp', 'python-page', viewer=True)"
        cmp python-page_viewer/LICENSE.txt "$viewer/LICENSE.txt"
        [ -f python-page.html ] || { echo "the installed Python package wrote no page"; exit 1; }
    fi
fi
echo "all consumers passed"
