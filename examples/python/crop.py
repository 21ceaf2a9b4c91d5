"""The smallest Python host of the module, through ctypes.

    python3 crop.py MODULE SOURCE DESTINATION WIDTH HEIGHT LEFT TOP
"""
import ctypes
import os
import sys


def utf16(path):
    # The module takes UTF-16 paths. ctypes' c_wchar_p is UTF-32 on Linux, so the path is
    # passed as bytes. A Linux name that is not UTF-8 arrives here with each such byte as
    # a lone surrogate U+DC80..U+DCFF; surrogatepass keeps them, and the module turns
    # them back into the bytes.
    encoding = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"
    return os.fsdecode(path).encode(encoding, "surrogatepass") + b"\0\0"


def main(argv):
    if len(argv) != 8:
        print("usage: crop.py MODULE SOURCE DESTINATION WIDTH HEIGHT LEFT TOP", file=sys.stderr)
        return 2
    module = ctypes.CDLL(argv[1])
    module.BMPCrop.argtypes = [ctypes.c_char_p, ctypes.c_char_p] + [ctypes.c_int32] * 4
    module.BMPCrop.restype = ctypes.c_int32
    # Always 999: the outcome is the file.
    module.BMPCrop(utf16(argv[2]), utf16(argv[3]), *(int(value) for value in argv[4:8]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
