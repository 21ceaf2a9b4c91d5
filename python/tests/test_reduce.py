"""Reduced reads and thumbnails: the rule of cell means in NumPy, and Pillow's reduce and
resize(BOX) as independent peers."""
import numpy
import pytest
from PIL import Image

import zoro
from conftest import bmp_bytes


def noisy(width, height, channels=3, seed=0):
    """Pixels that share nothing with their neighbours, so that a cell off by one shows."""
    return numpy.random.default_rng(seed).integers(0, 256, (height, width, channels),
                                                   dtype=numpy.uint8)


def starts(size, cells, factor=None):
    """The first position of each cell: every factor, or where the centres fall."""
    if factor:
        return numpy.arange(0, size, factor)
    positions = numpy.arange(size, dtype=numpy.int64)
    cell = ((2 * positions + 1) * cells + 2 * size - 1) // (2 * size) - 1
    return numpy.searchsorted(cell, numpy.arange(cells))


def cell_sums(pixels, rows, columns):
    wide = pixels.astype(numpy.int64)
    sums = numpy.add.reduceat(numpy.add.reduceat(wide, rows, axis=0), columns, axis=1)
    heights = numpy.diff(numpy.append(rows, pixels.shape[0]))
    widths = numpy.diff(numpy.append(columns, pixels.shape[1]))
    return sums, numpy.outer(heights, widths)[:, :, None]


def cell_means(pixels, rows, columns):
    """Each cell's mean rounded half up."""
    sums, counts = cell_sums(pixels, rows, columns)
    return ((2 * sums + counts) // (2 * counts)).astype(numpy.uint8)


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
    """BMP files of 97 x 61 by name: Pillow's 24 and 8 bits, top-down and 32-bit bit fields
    made here."""
    folder = tmp_path_factory.mktemp("reduce")
    paths = {name: folder / f"{name}.bmp" for name in ("rgb24", "palette8", "top_down24",
                                                        "rgba32")}
    Image.fromarray(noisy(97, 61), "RGB").save(paths["rgb24"])
    Image.fromarray(noisy(97, 61, seed=1), "RGB").quantize(200).save(paths["palette8"])
    paths["top_down24"].write_bytes(bmp_bytes(noisy(97, 61, seed=2), top_down=True))
    paths["rgba32"].write_bytes(bmp_bytes(noisy(97, 61, 4, seed=3)))
    return paths


BOXES = [(0, 0, 97, 61), (5, 3, 50, 40), (90, 2, 97, 61), (0, 60, 13, 61), (40, 0, 41, 61)]
FACTORS = [1, 2, 3, 4, 7, 16]


class TestReduce:
    @pytest.mark.parametrize("kind", ["rgb24", "palette8", "top_down24", "rgba32"])
    @pytest.mark.parametrize("mode", ["RGB", "RGBA"])
    def test_cells_are_their_means(self, pictures, kind, mode):
        whole = numpy.asarray(Image.open(pictures[kind]).convert(mode))
        with zoro.open(pictures[kind]) as source:
            for box in BOXES:
                left, top, right, bottom = box
                region = whole[top:bottom, left:right]
                for factor in FACTORS:
                    expected = cell_means(region, starts(bottom - top, 0, factor),
                                          starts(right - left, 0, factor))
                    numpy.testing.assert_array_equal(
                        source.read_region(box, mode, reduce=factor), expected,
                        err_msg=f"{box} by {factor}")

    @pytest.mark.parametrize("kind", ["rgb24", "palette8", "top_down24"])
    def test_is_pillows_reduce_but_where_pillow_rounds_a_half_down(self, pictures, kind):
        # Pillow divides by a fixed-point reciprocal that falls short where the sum plus
        # half the count is a multiple of the count: there it may give one less.
        whole = numpy.asarray(Image.open(pictures[kind]).convert("RGB"))
        for box in BOXES:
            left, top, right, bottom = box
            for factor in FACTORS:
                ours = zoro.read_region(pictures[kind], box, reduce=factor).astype(int)
                theirs = numpy.asarray(
                    Image.open(pictures[kind]).convert("RGB").reduce(factor, box)).astype(int)
                sums, counts = cell_sums(whole[top:bottom, left:right],
                                         starts(bottom - top, 0, factor),
                                         starts(right - left, 0, factor))
                at_half = (sums + counts // 2) % counts == 0
                assert ((theirs == ours) | (at_half & (theirs == ours - 1))).all(), (box, factor)

    def test_outside_the_picture_zeros_are_averaged_in(self, pictures):
        whole = numpy.asarray(Image.open(pictures["rgb24"]).convert("RGBA"))
        box = (-3, -2, 10, 9)
        padded = numpy.zeros((11, 13, 4), numpy.uint8)
        padded[2:, 3:] = whole[:9, :10]
        numpy.testing.assert_array_equal(
            zoro.read_region(pictures["rgb24"], box, "RGBA", reduce=4),
            cell_means(padded, starts(11, 0, 4), starts(13, 0, 4)))

    @pytest.mark.parametrize("reduce", [0, -1, 2**31])
    def test_refuses_factors_below_one(self, pictures, reduce):
        with pytest.raises(ValueError):
            zoro.read_region(pictures["rgb24"], (0, 0, 4, 4), reduce=reduce)

    def test_reduced_tiles_are_the_reduced_picture_cut(self, pictures, tmp_path):
        assert zoro.tile(pictures["rgb24"], tmp_path, 20, reduce=3, name="{left}-{top}.bmp") == 4
        reduced = zoro.read_region(pictures["rgb24"], (0, 0, 97, 61), reduce=3)
        assert reduced.shape == (21, 33, 3)
        numpy.testing.assert_array_equal(
            numpy.asarray(Image.open(tmp_path / "20-20.bmp")), reduced[20:, 20:])


# Bounds on the 97 x 61 pictures, and on a 3000 x 7 one: sides that meet their bound exactly,
# shares rounded half up, a bound past the picture, a single row or column.
SIZES = [256, 50, (40, 40), (97, 10), (1, 1), (96, 60), 13, (200, 1), (1, 200)]


def tie_free(size, cells):
    """Output positions no source centre falls exactly on the edge of."""
    positions = numpy.arange(size, dtype=numpy.int64)
    on_edge = (2 * positions + 1) * cells % (2 * size) == 0
    edge = (2 * positions[on_edge] + 1) * cells // (2 * size)
    free = numpy.ones(cells, bool)
    free[numpy.clip(edge, 0, cells - 1)] = False
    free[numpy.clip(edge - 1, 0, cells - 1)] = False
    return free


class TestThumbnail:
    @pytest.mark.parametrize("kind", ["rgb24", "palette8", "rgba32"])
    @pytest.mark.parametrize("size", SIZES, ids=str)
    def test_follows_the_rule_and_pillows_box_away_from_ties(self, pictures, kind, size):
        image = Image.open(pictures[kind]).convert("RGB")
        ours = zoro.thumbnail(pictures[kind], size)
        height, width = ours.shape[:2]
        bound = (size, size) if isinstance(size, int) else size
        assert width <= bound[0] and height <= bound[1]
        assert width == min(bound[0], 97) or height == min(bound[1], 61)
        whole = numpy.asarray(image)
        numpy.testing.assert_array_equal(
            ours, cell_means(whole, starts(61, height), starts(97, width)))
        theirs = numpy.asarray(image.resize((width, height), Image.BOX)).astype(int)
        free = numpy.outer(tie_free(61, height), tie_free(97, width))
        assert (abs(theirs - ours.astype(int))[free] <= 1).all()

    @pytest.mark.parametrize("picture_size, bound, expected", [
        ((8000, 6000), 256, (256, 192)), ((6000, 8000), 256, (192, 256)),
        ((97, 61), 256, (97, 61)), ((3000, 7), 256, (256, 1)), ((10, 5), 3, (3, 2)),
    ])
    def test_sizes(self, tmp_path, picture_size, bound, expected):
        width, height = picture_size
        path = tmp_path / "size.bmp"
        # Headers alone: the size is known before any row is read.
        header = bmp_bytes(numpy.zeros((1, 1, 3), numpy.uint8))[:54]
        header = header[:18] + width.to_bytes(4, "little") + height.to_bytes(4, "little") + \
            header[26:]
        path.write_bytes(header)
        source = zoro.open(path, fail_on_cut=False)
        with pytest.warns(zoro.CutShortWarning):
            assert source.thumbnail(bound).shape[1::-1] == expected
        source.close()

    def test_alpha_is_averaged(self, pictures):
        whole = numpy.asarray(Image.open(pictures["rgba32"]))
        assert whole.shape[2] == 4
        ours = zoro.thumbnail(pictures["rgba32"], 30, "RGBA")
        numpy.testing.assert_array_equal(ours, cell_means(whole, starts(61, 19), starts(97, 30)))

    def test_method_is_the_function(self, pictures):
        with zoro.open(pictures["rgb24"]) as source:
            numpy.testing.assert_array_equal(source.thumbnail((40, 30)),
                                             zoro.thumbnail(pictures["rgb24"], (40, 30)))

    @pytest.mark.parametrize("size", [0, (10, 0), (3,), "big"])
    def test_refuses_sizes(self, pictures, size):
        with pytest.raises(ValueError):
            zoro.thumbnail(pictures["rgb24"], size)
