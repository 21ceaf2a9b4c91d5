#!/usr/bin/python3
"""The pyramid's page in a real browser: bmptool pyramid --viewer makes the page of a picture
with detail at every scale, headless Chromium opens it from the disk, and the screenshots
must show that picture: the whole of it first, then, zoomed in through the viewer, a small
part at full resolution, far nearer the picture than the coarse level stretched.

    viewer_page_test.py BMPTOOL VIEWER_FOLDER [--screenshot PNG] [--chromium PATH]

VIEWER_FOLDER is where the build put the viewer, which bmptool must find by itself. Exits
77 (skipped) where Chromium, NumPy, Pillow or the build's viewer is missing.
"""
import argparse
import io
import math
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SKIP = 77
WIDTH, HEIGHT = 2000, 1500
SCREEN = (900, 600)
TILE = 254  # bmptool's, overlapping by 1
# The most a cell of the screen may differ, on the mean, from the level the viewer should
# draw there, brought to the screen's scale: resampling keeps a right view near 7, a wrong
# tile or a blank view reaches 100.
WORST_CELL = 12.0
# A view must differ from its level by less than this share of its difference from the
# level below, stretched: about 0.4 for the whole picture and 0.12 zoomed in, and about 10
# for a view drawn from the level below because its own is missing.
FINER_THAN_COARSE = 0.5
DRAWN_TIMEOUT = 60


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


try:
    import numpy
    from PIL import Image
except ImportError:
    skip("python3-numpy or python3-pil not installed")

sys.path.insert(0, str(Path(__file__).resolve().parent))
from devtools_pipe import Browser, BrowserError  # noqa: E402


def mandelbrot(width, height, iterations=300):
    """A spiral at the edge of the Mandelbrot set, on a smooth gradient: detail at every
    scale, and no two tiles alike."""
    cx, cy, span = -0.74364, 0.13175, 0.0032
    scale = span / width
    y, x = numpy.mgrid[0:height, 0:width]
    c = ((cx + (x - width / 2) * scale) + 1j * (cy + (y - height / 2) * scale)).ravel()
    z = numpy.zeros_like(c)
    escaped = numpy.full(c.shape, float(iterations))
    alive = numpy.arange(c.size)
    for n in range(iterations):
        z[alive] = z[alive] ** 2 + c[alive]
        out = numpy.abs(z[alive]) > 4
        gone = alive[out]
        escaped[gone] = n + 1 - numpy.log2(numpy.log(numpy.abs(z[gone])) / numpy.log(4))
        alive = alive[~out]
    t = numpy.log1p(escaped) / numpy.log1p(iterations)
    rgb = numpy.stack([0.5 + 0.5 * numpy.cos(2 * math.pi * (4 * t + phase))
                       for phase in (0.0, 0.15, 0.3)], axis=1)
    rgb[escaped >= iterations] = 0
    return Image.fromarray((rgb.reshape(height, width, 3) * 255 + 0.5).astype(numpy.uint8))


# Where the viewer puts the picture on the screen, in CSS pixels (one device pixel each):
# the viewer's box, the whole picture's box (which may reach past the viewer's), and the
# boxes of the viewer's buttons, left out of the comparison.
VIEW = """(() => {
  const image = viewer.world.getItemAt(0);
  const frame = viewer.element.getBoundingClientRect();
  const corner = image.imageToViewerElementCoordinates(new OpenSeadragon.Point(0, 0));
  const end = image.imageToViewerElementCoordinates(image.getContentSize());
  const box = (r) => [r.left, r.top, r.right, r.bottom];
  return {
    viewer: box(frame),
    picture: [frame.left + corner.x, frame.top + corner.y, frame.left + end.x, frame.top + end.y],
    buttons: viewer.controls.map((control) => box(control.element.getBoundingClientRect())),
  };
})()"""


def shown_part(view):
    """The screen's box that shows the picture, whole pixels an edge pixel in from each side
    (which the drawing blends with the background)."""
    vl, vt, vr, vb = view["viewer"]
    pl, pt, pr, pb = view["picture"]
    return (math.ceil(max(vl, pl)) + 1, math.ceil(max(vt, pt)) + 1,
            math.floor(min(vr, pr)) - 1, math.floor(min(vb, pb)) - 1)


def differences(shot, picture, view, cell=50):
    """Mean absolute difference between what the screen shows and `picture` (which may be a
    level of it: only its proportions count) brought to the screen's scale, over the shown
    part, and over its worst cell of `cell` x `cell` pixels."""
    left, top, right, bottom = shown_part(view)
    pl, pt, pr, pb = view["picture"]
    sx, sy = picture.width / (pr - pl), picture.height / (pb - pt)
    reference = picture.resize((right - left, bottom - top), Image.BILINEAR,
                               box=((left - pl) * sx, (top - pt) * sy,
                                    (right - pl) * sx, (bottom - pt) * sy))
    shown = numpy.asarray(shot.convert("RGB").crop((left, top, right, bottom)), numpy.int16)
    difference = numpy.abs(shown - numpy.asarray(reference, numpy.int16)).mean(axis=2)
    counted = numpy.ones(difference.shape, bool)
    for bl, bt, br, bb in view["buttons"]:
        counted[max(int(bt) - top, 0):max(math.ceil(bb) - top, 0),
                max(int(bl) - left, 0):max(math.ceil(br) - left, 0)] = False
    cells = []
    for y in range(0, difference.shape[0] - cell // 2, cell):
        for x in range(0, difference.shape[1] - cell // 2, cell):
            keep = counted[y:y + cell, x:x + cell]
            if keep.mean() > 0.5:
                cells.append(difference[y:y + cell, x:x + cell][keep].mean())
    return difference[counted].mean(), max(cells)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def open_page(browser, page_path):
    """Opens the page from the disk and waits until its tiles are drawn."""
    page = browser.open_page(*SCREEN)
    page.call("Page.navigate", url=page_path.resolve().as_uri())
    wait_drawn(page)
    # The buttons fade some seconds after a move; held shown, they stand still on the screen.
    page.evaluate("viewer.autoHideControls = false; viewer.setControlsEnabled(true); true")
    return page


def wait_drawn(page, expect_drawn=True):
    """Waits until the page marks its tiles drawn or the viewer says one failed, which
    fails unless a failure is expected."""
    # No element at all while the page is being replaced.
    root = "document.documentElement"
    failed = f"{root}.getAttribute('data-failed')"
    try:
        page.wait_for(f"{root} && ({root}.hasAttribute('data-drawn') || {failed})",
                      DRAWN_TIMEOUT, "the page's data-drawn mark")
    except BrowserError as error:
        raise Failure(str(error)) from None
    words = page.evaluate(failed)
    if expect_drawn:
        check(words is None, f"the viewer says: {words}")


def screenshot(page):
    return Image.open(io.BytesIO(page.screenshot()))


def make_pyramid(bmptool, source, out, fmt):
    made = subprocess.run([bmptool, "pyramid", str(source), str(out), "--format", fmt,
                           "--viewer", "--quiet"], capture_output=True, text=True)
    check(made.returncode == 0, f"bmptool pyramid --viewer failed: {made.stderr.strip()}")
    return Path(f"{out}.html")


class Levels:
    """The pyramid's levels as its tiles hold them, decoded by Pillow and put together: what
    a view should show, whatever the tiles' format lost."""

    def __init__(self, files):
        self.files = files
        self.deepest = math.ceil(math.log2(max(WIDTH, HEIGHT)))
        self._made = {}

    def width(self, level):
        return math.ceil(WIDTH / 2 ** (self.deepest - level))

    def __getitem__(self, level):
        if level not in self._made:
            scale = 2 ** (self.deepest - level)
            whole = Image.new("RGB", (math.ceil(WIDTH / scale), math.ceil(HEIGHT / scale)))
            for tile in (self.files / str(level)).iterdir():
                column, row = (int(n) for n in tile.stem.split("_"))
                # Each tile but the first of its row and column starts an overlap early.
                whole.paste(Image.open(tile).convert("RGB"),
                            (column * TILE - (column > 0), row * TILE - (row > 0)))
            self._made[level] = whole
        return self._made[level]


def judge(page, levels):
    """What the screen shows against the level the viewer should draw at this scale (the
    least as wide as the picture is shown) and against the level below it, stretched."""
    view = page.evaluate(VIEW)
    shot = screenshot(page)
    shown = view["picture"][2] - view["picture"][0]
    level = next((n for n in range(levels.deepest + 1) if levels.width(n) >= shown),
                 levels.deepest)
    fine = differences(shot, levels[level], view)
    coarse = differences(shot, levels[level - 1], view)
    return {"level": level, "fine": fine, "coarse": coarse, "shot": shot, "view": view}


def shows(judged):
    """Whether the screen shows its level: no cell far off it, and far nearer it than the
    level below."""
    (mean, worst), (coarse_mean, _) = judged["fine"], judged["coarse"]
    return worst < WORST_CELL and mean < FINER_THAN_COARSE * coarse_mean


def said(judged):
    (mean, worst), (coarse_mean, _) = judged["fine"], judged["coarse"]
    return (f"level {judged['level']}: mean difference {mean:.2f}, worst cell {worst:.2f}, "
            f"{coarse_mean:.2f} from the level below")


def whole_picture(browser, page_path, levels):
    """The page as it opens: its title, and the whole picture fitted in the viewer."""
    page = open_page(browser, page_path)
    title = page.evaluate("document.title")
    expected = f"mandelbrot.bmp ({WIDTH} \u00d7 {HEIGHT})"
    check(title == expected, f"the page's title is {title!r}, not {expected!r}")
    judged = judge(page, levels)
    (vl, vt, vr, vb), (pl, pt, pr, pb) = judged["view"]["viewer"], judged["view"]["picture"]
    check(pl >= vl - 1 and pt >= vt - 1 and pr <= vr + 1 and pb <= vb + 1,
          f"the picture {judged['view']['picture']} is not all in the viewer {[vl, vt, vr, vb]}")
    check(abs((pr - pl) / (pb - pt) - WIDTH / HEIGHT) < 0.01,
          f"the picture is shown {pr - pl:.0f} x {pb - pt:.0f}, out of its proportions")
    return page, judged


def zoomed_part(page, levels, expect_drawn=True):
    """Zooms in at once on 240 x 160 pixels of the spiral, shown at full resolution."""
    page.evaluate("""(() => {
      document.documentElement.removeAttribute("data-drawn");
      const part = viewer.world.getItemAt(0).imageToViewportRectangle(1100, 380, 240, 160);
      viewer.viewport.fitBounds(part, true);
      return true;
    })()""")
    wait_drawn(page, expect_drawn)
    return judge(page, levels)


def damaged_copy(tree, folder, damage):
    """A copy of the page and its pyramid, its tiles damaged by `damage(files)`."""
    copy = folder / damage.__name__
    shutil.copytree(tree, copy)
    damage(copy / "mandelbrot_files")
    return copy / "mandelbrot.html"


def swap_two_tiles(files):
    """Tiles 0_0 and 1_1 trade places on every level that has both."""
    for level in files.iterdir():
        first = next(level.glob("0_0.*"))
        other = first.with_name("1_1" + first.suffix)
        if other.exists():
            first.rename(files / "held")
            other.rename(first)
            (files / "held").rename(other)


def lose_the_deepest_level(files):
    shutil.rmtree(files / str(max(int(level.name) for level in files.iterdir())))


def check_page(browser, page_path, levels, screenshot_path=None):
    page, whole = whole_picture(browser, page_path, levels)
    check(shows(whole), f"the page's first view is not the picture: {said(whole)}")
    if screenshot_path is not None:
        whole["shot"].save(screenshot_path, optimize=True)
    zoomed = zoomed_part(page, levels)
    check(zoomed["level"] == levels.deepest and shows(zoomed),
          f"zoomed in, the page does not show the picture's detail: {said(zoomed)}")
    return f"{said(whole)}; zoomed in, {said(zoomed)}"


def check_damage_shows(browser, tree, folder, levels):
    """The comparison's own test: pages whose tiles are wrong or missing must fail it."""
    swapped = damaged_copy(tree, folder, swap_two_tiles)
    judged = whole_picture(browser, swapped, levels)[1]
    check(not shows(judged), f"a page with two tiles swapped passes: {said(judged)}")
    lost = damaged_copy(tree, folder, lose_the_deepest_level)
    judged = zoomed_part(whole_picture(browser, lost, levels)[0], levels, expect_drawn=False)
    check(not shows(judged), f"a page without its deepest level passes: {said(judged)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bmptool")
    parser.add_argument("viewer_folder")
    parser.add_argument("--screenshot", type=Path, help="where to keep the first screenshot")
    parser.add_argument("--chromium", help="the browser (default: chromium on the PATH)")
    args = parser.parse_args()
    chromium = args.chromium or shutil.which("chromium")
    if chromium is None:
        skip("chromium not found (Debian package chromium)")
    if not (Path(args.viewer_folder) / "openseadragon.min.js").is_file():
        skip(f"the build has no viewer in {args.viewer_folder} (it is fetched at build time "
             "where npm is found: Debian package nodejs)")
    help_text = subprocess.run([args.bmptool, "pyramid", "--help"], capture_output=True,
                               text=True).stdout
    check("this build has " in help_text, f"bmptool pyramid --help says: {help_text!r}")
    built = help_text.split("this build has ")[1].split("\n")[0]
    formats = [fmt for fmt in ("jpeg", "png") if fmt in built] or ["bmp"]
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        picture = mandelbrot(WIDTH, HEIGHT)
        source = work / "mandelbrot.bmp"
        picture.save(source)
        with Browser(chromium, work / "profile") as browser:
            for fmt in formats:
                # The second name needs its '#', '&' and spaces encoded in the tiles' address.
                out = work / fmt / ("mandelbrot" if fmt == formats[0] else "tiles #2 & more")
                page_path = make_pyramid(args.bmptool, source, out, fmt)
                levels = Levels(Path(f"{out}_files"))
                if fmt != "jpeg":
                    check(numpy.array_equal(numpy.asarray(levels[levels.deepest]),
                                            numpy.asarray(picture)),
                          f"the deepest level's {fmt} tiles are not the picture")
                keep = args.screenshot if fmt == formats[0] else None
                print(f"{fmt} tiles: {check_page(browser, page_path, levels, keep)}")
                if fmt == formats[0]:
                    check_damage_shows(browser, out.parent, work / "damaged", levels)
                    print("pages with a wrong tile and without their deepest level fail")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
