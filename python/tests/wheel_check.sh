#!/bin/sh
# Installs zoro with pip from a copy of the clone into a new venv (Debian's NumPy seen
# through --system-site-packages), as a user would, then builds its wheel and installs that
# in a second venv; each is used from another folder: the library inside the package must
# be found, and the version be the library's.
# Exits 77 (skipped) where pip, venv, setuptools or wheel is missing.
#   wheel_check.sh SOURCE_DIR WORK_DIR
set -eu
python=/usr/bin/python3
source_dir=$1
work=$2
{ "$python" -c "import setuptools, wheel, venv, ensurepip" && "$python" -m pip --version; } \
    > /dev/null 2>&1 || {
    echo "SKIPPED: python3-pip, python3-setuptools, python3-wheel or python3-venv not installed"
    exit 77
}
rm -rf "$work"
mkdir -p "$work/src"
# The tracked tree without the builds, so that the wheel's own build starts clean.
(cd "$source_dir" && tar --exclude=./build --exclude=./.git -cf - .) | tar -xf - -C "$work/src"
# The one venv's package and the wheel of the other, used alike.
use() {
    (cd "$work" && "$1" - "$source_dir/tools/sample/sample.bmp") <<'PY'
import ctypes, os, sys
import zoro
here = os.path.dirname(zoro.__file__)
assert here.startswith(sys.prefix), f"zoro came from {here}, not the venv"
assert os.path.isfile(os.path.join(here, "py.typed"))
library = ctypes.CDLL(os.path.join(here, "libzoro.so.2"))
library.zoro_version.restype = ctypes.c_char_p
assert zoro.__version__ == library.zoro_version().decode(), zoro.__version__
about = zoro.info(sys.argv[1])
assert (about.width, about.height, about.depth) == (64, 48, 24), about
print(f"zoro {zoro.__version__} in {sys.prefix} read the sample")
PY
}
"$python" -m venv --system-site-packages "$work/installed"
"$work/installed/bin/python" -m pip install --quiet --no-build-isolation --no-deps --no-index \
    "$work/src"
use "$work/installed/bin/python"
# The second build reuses the first's CMake folder inside the copy.
"$python" -m pip wheel --quiet --no-build-isolation --no-deps --no-index -w "$work/dist" \
    "$work/src"
wheel=$(ls "$work"/dist/zoro-*-py3-none-*.whl)
echo "built $(basename "$wheel")"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-deps --no-index "$wheel"
use "$work/venv/bin/python"
