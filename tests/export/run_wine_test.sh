#!/bin/sh
# Cross-builds the DLL and zoro.dll with the `windows` preset into WORK/mingw and their
# Windows hosts beside them, then runs the hosts under Wine, in a Wine prefix of its own.
# Exits 77 (skipped) when the cross compiler or Wine is missing.
#   run_wine_test.sh SOURCE_DIR WORK_DIR CMAKE GENERATOR
set -eu
source_dir=$1
work=$2
cmake=$3
generator=$4

skip() {
    echo "SKIPPED: $1"
    exit 77
}
have() { command -v "$1" >/dev/null 2>&1; }

have x86_64-w64-mingw32-g++ || skip "x86_64-w64-mingw32-g++ not found (Debian package g++-mingw-w64-x86-64)"
have x86_64-w64-mingw32-windres || skip "x86_64-w64-mingw32-windres not found (Debian package binutils-mingw-w64-x86-64)"
have x86_64-w64-mingw32-widl || have widl || skip "widl not found (Debian package mingw-w64-tools)"
# The host is 64-bit, so it needs the 64-bit loader. /usr/bin/wine prefers the 32-bit one,
# which on a machine with armhf added may be the ARM build (wine32:armhf), so the 64-bit
# loader is named directly and set as WINELOADER for the processes Wine starts itself.
wine=
for candidate in /usr/lib/wine/wine64 wine64; do
    if have "$candidate"; then
        wine=$(command -v "$candidate")
        break
    fi
done
[ -n "$wine" ] || skip "wine not found (Debian packages wine and wine64)"

tree=$work/mingw
host=$work/mingw-host
log=$work/mingw-configure.log
# The README's windows preset, into a build folder of the test's own.
"$cmake" --preset windows -S "$source_dir" -B "$tree" >"$log" 2>&1 || {
    cat "$log"
    exit 1
}
"$cmake" --build "$tree" --target ZororazORADode zoro
"$cmake" -S "$source_dir/tests/export/windows" -B "$host" -G "$generator" \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DZORO_WERROR=ON -DZORO_DLL_FOLDER="$tree" >>"$log" 2>&1 || {
    cat "$log"
    exit 1
}
"$cmake" --build "$host" --target module_host zoro_host

run=$work/wine-run
rm -rf "$run"
mkdir -p "$run"
cd "$run"
# The prefix is made on the first run, which takes a while; no display is needed.
for program in module_host zoro_host; do
    WINELOADER=$wine WINEPREFIX=$work/wineprefix WINEARCH=win64 WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= "$wine" "$tree/$program.exe"
done
