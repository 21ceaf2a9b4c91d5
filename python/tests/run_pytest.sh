#!/bin/sh
# Runs the Python package's tests under Debian's Python against the build's copy of the
# package. Exits 77 (skipped) when pytest, NumPy or Pillow is missing.
#   run_pytest.sh TESTS_DIR PACKAGE_PARENT
set -eu
python=/usr/bin/python3
[ -x "$python" ] || { echo "SKIPPED: $python not found"; exit 77; }
"$python" -c "import pytest, numpy, PIL" 2>/dev/null ||
    { echo "SKIPPED: python3-pytest, python3-numpy or python3-pil not installed"; exit 77; }
cd "$1"
PYTHONPATH=$2 exec "$python" -m pytest -q -p no:cacheprovider .
