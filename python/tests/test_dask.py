"""zoro.dask: a BMP file as a lazy Dask array of region reads, on a cluster of two worker
processes; the mean of a 20000 x 15000 picture against NumPy's on its bytes, and reduced
chunks against read_region's reduction of the whole picture."""
import struct

import numpy
import pytest

import zoro
from conftest import bmp_bytes, picture

dask = pytest.importorskip("dask", reason="python3-dask is not installed")
distributed = pytest.importorskip("distributed", reason="python3-distributed is not installed")
import zoro.dask  # noqa: E402 - after the skips

# distributed 2022.12 with Debian's tornado warns of its own event loop.
pytestmark = pytest.mark.filterwarnings("ignore::DeprecationWarning")


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as connected:
            yield connected


@pytest.mark.parametrize("chunks, reduce", [((4, 5), 1), ((3, 2), 3), ((64, 64), 4),
                                            ((1, 1), 2), ((5, 7), 7)])
def test_chunks_put_together_are_the_read_region_of_the_whole(tmp_path, client, chunks, reduce):
    pixels = picture(37, 23)
    path = tmp_path / "noisy.bmp"
    path.write_bytes(bmp_bytes(pixels))
    lazy = zoro.dask.read(str(path), chunks=chunks, reduce=reduce)
    whole = zoro.read_region(str(path), (0, 0, 37, 23), reduce=reduce)
    assert lazy.shape == whole.shape
    assert lazy.chunksize[:2] == tuple(min(c, s) for c, s in zip(chunks, whole.shape))
    numpy.testing.assert_array_equal(lazy.compute(), whole)


def test_rgba_and_a_relative_path(tmp_path, client, monkeypatch):
    pixels = picture(9, 6, 4)
    (tmp_path / "alpha.bmp").write_bytes(bmp_bytes(pixels))
    monkeypatch.chdir(tmp_path)
    lazy = zoro.dask.read("alpha.bmp", chunks=(4, 4), mode="RGBA")
    numpy.testing.assert_array_equal(lazy.compute(), pixels)


def test_refusals_come_before_any_chunk(tmp_path):
    with pytest.raises(FileNotFoundError):
        zoro.dask.read(str(tmp_path / "missing.bmp"))
    path = tmp_path / "p.bmp"
    path.write_bytes(bmp_bytes(picture(4, 4)))
    with pytest.raises(ValueError):
        zoro.dask.read(str(path), mode="CMYK")
    with pytest.raises(ValueError):
        zoro.dask.read(str(path), reduce=0)


def write_large(path, width, height):
    """A 24-bit BMP of width x height whose pixel (x, y) is (x + 3y, x ^ y, 7x + y) mod 256,
    written a band at a time."""
    stride = width * 3
    assert stride % 4 == 0
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 0, 0,
                         0, 0)
    x = numpy.arange(width, dtype=numpy.uint32)
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 54 + stride * height, 0, 0, 54) + header)
        for first in range(height - 1, -1, -500):  # bottom row first
            y = numpy.arange(first, max(first - 500, -1), -1, dtype=numpy.uint32)[:, None]
            bgr = numpy.stack([(7 * x + y) % 256, (x ^ y) % 256, (x + 3 * y) % 256], axis=-1)
            out.write(bgr.astype(numpy.uint8).tobytes())


def test_the_mean_of_a_large_picture_chunk_by_chunk_is_numpys(tmp_path, client):
    width, height = 20000, 15000
    path = tmp_path / "large.bmp"
    try:
        write_large(path, width, height)
        # NumPy's, on the file's own bytes: blue, green, red.
        stored = numpy.memmap(path, dtype=numpy.uint8, mode="r", offset=54,
                              shape=(height * width, 3))
        sums = stored.sum(axis=0, dtype=numpy.uint64)[::-1]
        del stored
        lazy = zoro.dask.read(str(path), chunks=(4096, 4096))
        computed = lazy.sum(axis=(0, 1), dtype=numpy.uint64).compute()
        numpy.testing.assert_array_equal(computed, sums)
        mean = lazy.mean(dtype=numpy.float64).compute()
        assert mean == pytest.approx(float(sums.sum()) / (width * height * 3), rel=1e-12)
    finally:
        path.unlink(missing_ok=True)  # 900 MB that pytest would keep
