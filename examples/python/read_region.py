"""A region of a BMP file as a NumPy array, through the zoro package.

    python3 read_region.py SOURCE LEFT TOP RIGHT BOTTOM

Right and bottom are left out of the box. Exits 1 when the library refuses the source,
2 on bad arguments.
"""
import sys

import zoro

USAGE = "usage: read_region.py SOURCE LEFT TOP RIGHT BOTTOM"


def main(argv):
    if len(argv) != 6:
        print(USAGE, file=sys.stderr)
        return 2
    box = []
    for name, text in zip(("LEFT", "TOP", "RIGHT", "BOTTOM"), argv[2:]):
        try:
            box.append(int(text))
        except ValueError:
            print(f"read_region.py: {name} must be a whole number, not {text!r}", file=sys.stderr)
            return 2
    try:
        pixels = zoro.read_region(argv[1], box)
    except ValueError as error:
        print(f"read_region.py: {error}", file=sys.stderr)
        return 2
    except FileNotFoundError as error:
        print(f"read_region.py: {error.strerror}: {error.filename}", file=sys.stderr)
        return 1
    except zoro.Error as error:
        status = getattr(error.status, "name", error.status)
        print(f"read_region.py: {status}: {error.reason}", file=sys.stderr)
        return 1
    print("shape", pixels.shape)
    # A box of no width or height has no top-left pixel.
    print("top-left", pixels[0, 0].tolist() if pixels.size else "none")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
