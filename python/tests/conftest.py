import struct

import numpy
import pytest
from PIL import Image

WIDTH, HEIGHT = 7, 5


def picture(width=WIDTH, height=HEIGHT, channels=3):
    """Pixels unlike their neighbours in every channel, so a shift by one shows."""
    values = numpy.arange(width * height * channels, dtype=numpy.uint32) * 37 % 251
    return values.astype(numpy.uint8).reshape(height, width, channels)


def bmp_bytes(pixels, *, top_down=False, compression=None):
    """A BMP file of an (h, w, 3) array at 24 bits, or of an (h, w, 4) array at 32 bits
    with an alpha mask in a V4 header; `compression` overrides only the header's field."""
    height, width, channels = pixels.shape
    stride = (width * channels + 3) & ~3
    rows = pixels[:, :, [2, 1, 0, 3][:channels]]
    rows = rows if top_down else rows[::-1]
    data = b"".join(row.tobytes().ljust(stride, b"\0") for row in rows)
    if compression is None:
        compression = 0 if channels == 3 else 3
    header = struct.pack("<IiiHHIIiiII", 40 if channels == 3 else 108, width,
                         -height if top_down else height, 1, 8 * channels, compression,
                         len(data), 2835, 2835, 0, 0)
    if channels == 4:
        # Masks of red, green, blue and alpha, "sRGB", then unused end points and gammas.
        header += struct.pack("<5I", 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x73524742)
        header += bytes(48)
    offset = 14 + len(header)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + data


def _palette_image():
    indices = picture(channels=1)[:, :, 0]
    image = Image.frombytes("P", (WIDTH, HEIGHT), indices.tobytes())
    image.putpalette(picture(256, 1, 3).tobytes())
    return image


@pytest.fixture(scope="session")
def sources(tmp_path_factory):
    """7 x 5 BMP files by name: four kinds Pillow writes, two made here."""
    folder = tmp_path_factory.mktemp("sources")
    paths = {name: folder / f"{name}.bmp" for name in
             ("rgb24", "palette8", "rgba32", "bitfields32", "top_down24", "tall24")}
    Image.fromarray(picture(), "RGB").save(paths["rgb24"])
    _palette_image().save(paths["palette8"])
    Image.fromarray(picture(channels=4), "RGBA").save(paths["rgba32"])
    paths["bitfields32"].write_bytes(bmp_bytes(picture(channels=4)))
    paths["top_down24"].write_bytes(bmp_bytes(picture(), top_down=True))
    # Tall enough that reading it takes more than one step of progress.
    Image.fromarray(picture(16, 600), "RGB").save(paths["tall24"])
    return paths


@pytest.fixture
def rgb24(sources):
    return sources["rgb24"]
