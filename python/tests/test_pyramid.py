"""bmptool pyramid's tiles, put back together level by level and decoded by Pillow: BMP and
PNG are the picture reduced 2 x 2 level after level by Pillow's reduce(2); JPEG keeps each
level within 1.5 dB of what Pillow's own encoder keeps of it at the same quality. The
package writes bmptool's trees and pages, and no page where it has no viewer or pyramid."""
import math
import os
import re
import subprocess
from pathlib import Path

import numpy
import pytest
from PIL import Image

BMPTOOL = Path(os.environ.get("PYTHONPATH", "").split(os.pathsep)[0]).parent / "bmptool"
TILE, OVERLAP = 32, 1


def built_formats():
    if not BMPTOOL.exists():
        return ""
    return subprocess.run([str(BMPTOOL), "pyramid", "--help"], capture_output=True,
                          text=True).stdout


def needs(fmt):
    if not BMPTOOL.exists():
        pytest.skip(f"bmptool is not at {BMPTOOL}")
    if f"this build has bmp" not in built_formats() or (
            fmt != "bmp" and fmt not in built_formats().split("this build has")[1].split("\n")[0]):
        pytest.skip(f"this build has no {fmt} tiles")


@pytest.fixture(scope="module")
def picture(tmp_path_factory):
    """A 150 x 97 picture with detail and smooth parts, as a 24-bit BMP file."""
    y, x = numpy.mgrid[0:97, 0:150]
    rng = numpy.random.default_rng(5)
    pixels = numpy.stack([(x * 255 // 149), (y * 255 // 96), (x ^ y) % 256], axis=2)
    pixels = (pixels + rng.integers(0, 40, pixels.shape)).clip(0, 255).astype(numpy.uint8)
    path = tmp_path_factory.mktemp("pyramid") / "picture.bmp"
    Image.fromarray(pixels, "RGB").save(path)
    return path


def chained_levels(path):
    """Each level, the deepest the picture, each above it Pillow's reduce(2) of the one below."""
    image = Image.open(path).convert("RGB")
    levels = [image]
    while levels[0].size != (1, 1):
        levels.insert(0, levels[0].reduce(2))
    return [numpy.asarray(level) for level in levels]


def reassembled(files, level, size, ext):
    """A level from its tiles: each tile's own cell, without the overlap."""
    width, height = size
    out = numpy.zeros((height, width, 3), numpy.uint8)
    for row in range(math.ceil(height / TILE)):
        for column in range(math.ceil(width / TILE)):
            tile = numpy.asarray(Image.open(files / str(level) / f"{column}_{row}.{ext}")
                                 .convert("RGB"))
            left, top = column * TILE, row * TILE
            dx, dy = left - max(left - OVERLAP, 0), top - max(top - OVERLAP, 0)
            cell = tile[dy:dy + min(TILE, height - top), dx:dx + min(TILE, width - left)]
            out[top:top + cell.shape[0], left:left + cell.shape[1]] = cell
    return out


def psnr(a, b):
    error = numpy.mean((a.astype(float) - b.astype(float)) ** 2)
    return math.inf if error == 0 else 10 * math.log10(255 ** 2 / error)


def make(picture, out, fmt):
    subprocess.run([str(BMPTOOL), "pyramid", str(picture), str(out), "--format", fmt,
                    "--tile-size", str(TILE), "--overlap", str(OVERLAP)], check=True)
    return Path(str(out) + "_files")


@pytest.mark.parametrize("fmt", ["bmp", "png"])
def test_lossless_levels_are_pillows_reduce_level_after_level(picture, tmp_path, fmt):
    needs(fmt)
    files = make(picture, tmp_path / "p", fmt)
    levels = chained_levels(picture)
    assert sorted(int(p.name) for p in files.iterdir()) == list(range(len(levels)))
    for level, want in enumerate(levels):
        got = reassembled(files, level, (want.shape[1], want.shape[0]), fmt)
        numpy.testing.assert_array_equal(got, want, err_msg=f"level {level}")


def test_jpeg_keeps_each_level_as_well_as_pillows_encoder(picture, tmp_path):
    needs("jpeg")
    files = make(picture, tmp_path / "p", "jpeg")
    for level, want in enumerate(chained_levels(picture)):
        if min(want.shape[:2]) < 8:
            continue  # a few pixels: 8 x 8 blocks say nothing
        got = reassembled(files, level, (want.shape[1], want.shape[0]), "jpeg")
        Image.fromarray(want).save(tmp_path / "pillow.jpeg", quality=75)
        theirs = numpy.asarray(Image.open(tmp_path / "pillow.jpeg").convert("RGB"))
        assert psnr(got, want) >= psnr(theirs, want) - 1.5, f"level {level}"


def tree(folder):
    return {str(p.relative_to(folder)): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file()}


@pytest.mark.parametrize("layout", ["dz", "google"])
def test_the_package_writes_what_bmptool_writes(picture, tmp_path, layout):
    needs("bmp")
    import zoro
    calls = []
    count = zoro.pyramid(picture, tmp_path / "api", layout=layout, tile_size=TILE, format="bmp",
                         progress=lambda done, total: calls.append(done) or True)
    subprocess.run([str(BMPTOOL), "pyramid", str(picture), str(tmp_path / "tool"), "--layout",
                    layout, "--tile-size", str(TILE), "--format", "bmp"], check=True)
    suffix = "_files" if layout == "dz" else ""
    ours, theirs = tree(Path(f"{tmp_path / 'api'}{suffix}")), tree(Path(f"{tmp_path / 'tool'}{suffix}"))
    assert ours == theirs and count == len(ours)
    assert calls and calls[-1] == 97
    with zoro.open(picture) as source:
        assert source.pyramid(tmp_path / "handle", layout=layout, tile_size=TILE,
                              format="bmp") == count


@pytest.mark.parametrize("arguments, error", [
    ({"layout": "deep"}, ValueError), ({"format": "gif"}, ValueError),
    ({"background": (0, 0)}, ValueError), ({"background": (0, 0, 256)}, ValueError),
    ({"tile_size": 0}, ValueError), ({"tile_size": (64, 32)}, TypeError),
    # Past 32 bits they would wrap to 80 and 0 on the way to the library.
    ({"quality": 2**32 + 80}, ValueError), ({"overlap": 2**32}, ValueError),
    ({"quality": 0}, ValueError), ({"quality": 101}, ValueError), ({"overlap": -1}, ValueError),
])
def test_refuses_options_it_cannot_take(picture, tmp_path, arguments, error):
    import zoro
    with pytest.raises(error):
        zoro.pyramid(picture, tmp_path / "p", **arguments)
    assert list(tmp_path.iterdir()) == []


def viewer_folder(folder):
    """A stand-in for the viewer's folder: its script, licence and a button image."""
    (folder / "images").mkdir(parents=True)
    (folder / "openseadragon.min.js").write_text("window.OpenSeadragon = function () {};\n")
    (folder / "LICENSE.txt").write_text("the viewer's licence\n")
    (folder / "images" / "home_rest.png").write_bytes(b"\x89PNG home")
    return folder


def expect_page_describes(page, dzi):
    for name in ("Format", "Overlap", "TileSize", "Width", "Height"):
        described = re.search(rf'{name}="([^"]*)"', dzi)[1]
        assert re.search(rf'{name}: "([^"]*)"', page)[1] == described, name


def test_the_page_is_bmptools_beside_a_copy_of_the_viewer(picture, tmp_path):
    needs("bmp")
    import zoro
    viewer = viewer_folder(tmp_path / "viewer")
    (tmp_path / "api").mkdir()
    zoro.pyramid(picture, tmp_path / "api" / "p", tile_size=TILE, format="bmp", viewer=viewer)
    page = (tmp_path / "api" / "p.html").read_text()
    expect_page_describes(page, (tmp_path / "api" / "p.dzi").read_text())
    assert "<title>picture.bmp (150 \u00d7 97)</title>" in page
    assert tree(tmp_path / "api" / "p_viewer") == tree(viewer)
    (tmp_path / "tool").mkdir()
    subprocess.run([str(BMPTOOL), "pyramid", str(picture), str(tmp_path / "tool" / "p"),
                    "--tile-size", str(TILE), "--format", "bmp", "--viewer"], check=True,
                   env={**os.environ, "ZORO_VIEWER_DIR": str(viewer)})
    assert tree(tmp_path / "api") == tree(tmp_path / "tool")


def test_viewer_true_finds_the_folder_named_or_the_one_beside_the_library(
        picture, tmp_path, monkeypatch):
    import zoro
    viewer = viewer_folder(tmp_path / "viewer")
    monkeypatch.setenv("ZORO_VIEWER_DIR", str(viewer))
    zoro.pyramid(picture, tmp_path / "named", format="bmp", viewer=True)
    assert tree(tmp_path / "named_viewer") == tree(viewer)
    monkeypatch.delenv("ZORO_VIEWER_DIR")
    from zoro._location import VIEWER
    beside = Path(zoro.__file__).parent / VIEWER
    if (beside / "openseadragon.min.js").is_file():
        zoro.pyramid(picture, tmp_path / "beside", format="bmp", viewer=True)
        assert tree(tmp_path / "beside_viewer") == tree(beside)
    else:
        with pytest.raises(FileNotFoundError, match="Debian: nodejs"):
            zoro.pyramid(picture, tmp_path / "beside", format="bmp", viewer=True)
        assert not list(tmp_path.glob("beside*"))


@pytest.mark.parametrize("case", ["no viewer", "google", "cancelled"])
def test_no_page_without_its_viewer_its_layout_or_its_pyramid(picture, tmp_path, case):
    import zoro
    viewer = viewer_folder(tmp_path / "viewer")
    arguments = {"no viewer": {"viewer": tmp_path / "none"},
                 "google": {"viewer": viewer, "layout": "google"},
                 "cancelled": {"viewer": viewer, "progress": lambda done, total: False}}[case]
    with pytest.raises(zoro.Error) as caught:
        zoro.pyramid(picture, tmp_path / "p", format="bmp", **arguments)
    assert caught.value.status == (zoro.Status.CANCELLED if case == "cancelled"
                                   else zoro.Status.INVALID_ARGUMENT)
    written = sorted(path.name for path in tmp_path.iterdir())
    assert written == (["p_files", "viewer"] if case == "cancelled" else ["viewer"])
