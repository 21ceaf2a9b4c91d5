#!/usr/bin/env python3
"""Crops the same picture with bmptool and with the other tools installed here, and reports
how long each takes and how much memory it needs, as a host that calls the module meets it.

    python3 bench/compare.py --parts 24,convert   # cold: about 3.5 minutes
    python3 bench/compare.py --parts 8,16         # cold: about 5 minutes
    python3 bench/compare.py --mode warm          # back to back, every part: about 2 minutes
    python3 bench/compare.py --summary            # the tables of docs/performance.md, from the results

Every part cold in one run takes about 8.5 minutes; the first two lines split it.

Two ways of running (--mode):
- cold, the headline: before every timed run the machine stays idle for --pause seconds (5)
  after writing back what the last run left, so that the memory the next process gets has
  been handed back to the virtual machine's host and is backed afresh, as when a host calls
  the module now and then. The tools take turns, one run each per round, the order turning
  by one each round. Median of --runs (3) runs after one untimed round.
- warm: each tool runs once to warm up and then --runs (5) times in a row, as a benchmark
  runner does; the memory one run frees is still backed when the next begins.
In both the input is read from a warm page cache, and every run writes a new file; with
--onto-existing every timed crop replaces the file its tool wrote before, which costs our
crop a sync of the new file and its folder.

The parts (--parts, default all): the crop of the centre quarter out of the picture at 24,
8 and 16 bits (bmptool through the module, --reading contract), the same crop by the full
reading of inputs only other programs write (topdown24: 24 bits stored top row first;
fields32: 32 bits with bit fields; rle8: run-length coded, about 30 % of the 8-bit size),
and `convert`: loading and saving the whole 24-bit picture with bmptool and with Pillow. Every output is decoded by bmp_planes.py and must hold the same pixels as ours,
so that no tool is timed doing less work. Beside the tools stand two floors: "floor: read
whole file" reads the input and writes a file of the output's size without looking at a
byte; "floor: needed bytes only" (zoro_stream_floor) reads only the bytes of the rectangle's
rows and columns and writes them as rows, the least a crop that streams can do.

Results go to bench/results/: comparison.json keeps every part and mode measured so far (a
run replaces what it measures; --fresh forgets the rest), comparison.md has the tables, and
comparison.png (cold) and comparison-warm.png the charts.
"""

import argparse
import ctypes
import json
import mmap
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bmp_planes  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
# The crops: part name, the input's file, what the tables call it, and the reading bmptool
# crops it by (the module's, where the module reads the file).
CROPS = {
    "24": ("picture-24.bmp", "24-bit input", "contract"),
    "8": ("picture-8.bmp", "8-bit input", "contract"),
    "16": ("picture-16.bmp", "16-bit input", "contract"),
    "topdown24": ("picture-topdown24.bmp", "24-bit input stored top row first", "full"),
    "fields32": ("picture-fields32.bmp", "32-bit bit-fields input", "full"),
    "rle8": ("picture-rle8.bmp", "RLE8 input", "full"),
}
# The full reading's crops and the share of the fastest peer's time each may take.
FULL_READING_TARGETS = {"topdown24": 0.2, "fields32": 0.2, "rle8": 0.3}
# Many outputs of one source: tiling the 24-bit picture, and many regions of a large one.
TILE = 512
REGIONS = 1000
REGION_SIZE = 256
LARGE = (20000, 15000)
WHOLE_PARTS = ("convert", "tile", "regions")
PARTS = tuple(CROPS) + WHOLE_PARTS
MODES = ("cold", "warm")
OURS = "bmptool"
WHOLE_FLOOR = "floor: read whole file"
STREAM_FLOOR = "floor: needed bytes only"
TILE_FLOOR = "floor: read once, write every tile"
TILE_BAND = "floor, the tiles' own bytes: a band read, each tile one gathered write"
NO_HUGE_PAGES = "bmptool, huge pages off"
MEMORY_TARGET_MIB = 16
PR_SET_THP_DISABLE = 41


# ---- Finding the programs ------------------------------------------------------------

def python_with(module):
    """An interpreter that can import `module`: this one, or the system's."""
    for candidate in dict.fromkeys([sys.executable, "/usr/bin/python3", shutil.which("python3")]):
        if candidate and subprocess.run([candidate, "-c", "import " + module],
                                        capture_output=True).returncode == 0:
            return candidate
    return None


def find_in_build(build, name):
    for folder in (build, build / "tools", build / "bench"):
        if (folder / name).is_file() and os.access(folder / name, os.X_OK):
            return folder / name
    return None


def ensure_built(build, rebuild):
    """Our programs in the build folder, configured and built first when asked."""
    if rebuild:
        if not (build / "CMakeCache.txt").exists():
            subprocess.run(["cmake", "--preset", "release", "-B", str(build)], cwd=ROOT,
                           check=True)
        subprocess.run(["cmake", "--build", str(build), "-j2", "--target", "bmptool",
                        "ZororazORADode", "zoro_make_inputs", "zoro_stream_floor",
                        "zoro_tile_floor"], cwd=ROOT, check=True)
    return {name: find_in_build(build, name)
            for name in ("bmptool", "zoro_make_inputs", "zoro_stream_floor", "zoro_tile_floor")}


# ---- The tools -------------------------------------------------------------------------

class Tool:
    """One way of making the output from the input: a pipeline of commands."""

    def __init__(self, name, shown, stages, kind="peer", to_stdout=False, missing=None,
                 checked=True, no_huge_pages=False):
        self.name = name
        self.shown = shown          # the command as the table prints it
        self.stages = stages        # function (source, destination) -> list of argv
        self.kind = kind            # "ours", "variant" (another build of ours), "peer", "floor"
        self.to_stdout = to_stdout  # the last stage writes the output to its standard output
        self.missing = missing      # why the tool cannot run here, or None
        self.checked = checked      # its output must hold the reference's pixels
        self.no_huge_pages = no_huge_pages


def need(*programs):
    absent = [p for p in programs if shutil.which(p) is None]
    return "not installed: " + ", ".join(absent) if absent else None


def our_tools(variants, shown, arguments):
    """bmptool and every variant of it, each running `bmptool ARGUMENTS(source, destination)`;
    `variants` are (name, program, no_huge_pages), ours first."""
    return [Tool(name, "bmptool " + shown,
                 lambda s, d, program=program: [[str(program)] + arguments(s, d)],
                 kind=OURS if i == 0 else "variant", no_huge_pages=no_huge_pages,
                 missing=None if program else "not built")
            for i, (name, program, no_huge_pages) in enumerate(variants)]


def pillow_tool(shown, script):
    pillow = python_with("PIL")
    return Tool("Pillow", shown,
                lambda s, d: [[pillow, "-c", "import sys\nfrom PIL import Image\n" + script, s,
                               d]],
                missing=None if pillow else "not installed: python3-pil")


def crop_tools(variants, stream_floor, rect, output_bytes, reading, floor_checked=True):
    width, height, left, top = rect
    geometry = "%dx%d+%d+%d" % rect
    numbers = [str(v) for v in rect]
    option = ["--reading", reading] if reading == "contract" else []
    tools = our_tools(variants, " ".join(["crop"] + option) + " IN OUT %d %d %d %d" % rect,
                      lambda s, d: ["crop"] + option + [s, d] + numbers)
    box = (left, top, left + width, top + height)
    tools.append(pillow_tool("Image.open(IN).crop(%r).save(OUT)" % (box,),
                             "Image.open(sys.argv[1]).crop(%r).save(sys.argv[2])" % (box,)))
    tools.append(Tool("ImageMagick", "convert-im6.q16 IN -crop %s +repage OUT" % geometry,
                      lambda s, d: [["convert-im6.q16", s, "-crop", geometry, "+repage", d]],
                      missing=need("convert-im6.q16")))
    tools.append(Tool("GraphicsMagick", "gm convert IN -crop %s +repage OUT" % geometry,
                      lambda s, d: [["gm", "convert", s, "-crop", geometry, "+repage", d]],
                      missing=need("gm")))
    tools.append(Tool("libvips", "vips crop IN OUT %d %d %d %d" % (left, top, width, height),
                      lambda s, d: [["vips", "crop", s, d] +
                                    [str(v) for v in (left, top, width, height)]],
                      missing=need("vips")))
    cut = ["-left", str(left), "-top", str(top), "-width", str(width), "-height", str(height)]
    tools.append(Tool("netpbm", "bmptopnm IN | pamcut %s | ppmtobmp > OUT" % " ".join(cut),
                      lambda s, d: [["bmptopnm", s], ["pamcut"] + cut, ["ppmtobmp"]],
                      to_stdout=True, missing=need("bmptopnm", "pamcut", "ppmtobmp")))
    tools.append(whole_floor(output_bytes))
    tools.append(Tool(STREAM_FLOOR, "zoro_stream_floor IN OUT %d %d %d %d" % rect,
                      lambda s, d: [[str(stream_floor), s, d] + numbers], kind="floor",
                      missing=None if stream_floor else "not built", checked=floor_checked))
    return tools


def convert_tools(variants, input_bytes):
    tools = our_tools(variants, "convert IN OUT --depth 24",
                      lambda s, d: ["convert", s, d, "--depth", "24"])
    tools.append(pillow_tool("Image.open(IN).save(OUT)",
                             "Image.open(sys.argv[1]).save(sys.argv[2])"))
    tools.append(whole_floor(input_bytes))
    return tools


def script_tool(name, shown, lines, work, kind="peer"):
    """A shell script of `lines`, run as `sh SCRIPT IN OUTDIR`: one tool of many processes."""
    script = work / ("%s.sh" % file_name(name))
    script.write_text('set -e\nmkdir -p "$2"\n' + "\n".join(lines) + "\n")
    return Tool(name, shown, lambda s, d: [["sh", str(script), s, d]], kind=kind,
                checked=False)


def tile_tools(programs, size, work):
    """Tiles of TILE x TILE, cut at the edges, each a BMP file in the output folder."""
    bmptool, floor = programs["bmptool"], programs["zoro_tile_floor"]
    width, height = size
    tiles = [(left, top, min(TILE, width - left), min(TILE, height - top))
             for top in range(0, height, TILE) for left in range(0, width, TILE)]
    tools = [Tool(OURS, "bmptool tile IN OUT --size %d --quiet" % TILE,
                  lambda s, d: [[str(bmptool), "tile", s, d, "--size", str(TILE), "--quiet"]],
                  kind=OURS, checked=False),
             script_tool("bmptool, one crop a tile", "%d x bmptool crop IN OUT/... W H LEFT TOP"
                         % len(tiles),
                         ['"%s" crop "$1" "$2/%d-%d.bmp" %d %d %d %d' % (bmptool, t, l, w, h, l, t)
                          for l, t, w, h in tiles], work, kind="variant")]
    pillow = python_with("PIL")
    tools.append(Tool("Pillow", "open once, then crop and save each tile",
                      lambda s, d: [[pillow, "-c",
                                     "import os, sys\nfrom PIL import Image\n"
                                     "im = Image.open(sys.argv[1]); im.load()\n"
                                     "os.makedirs(sys.argv[2], exist_ok=True)\n"
                                     "w, h = im.size\n"
                                     "for t in range(0, h, %d):\n"
                                     "    for l in range(0, w, %d):\n"
                                     "        im.crop((l, t, min(l + %d, w), min(t + %d, h))).save("
                                     "'%%s/%%d-%%d.bmp' %% (sys.argv[2], t, l))\n"
                                     % (TILE, TILE, TILE, TILE), s, d]],
                      missing=None if pillow else "not installed: python3-pil", checked=False))
    tools.append(Tool("ImageMagick", "convert-im6.q16 IN -crop %dx%d +repage OUT/tile-%%d.bmp"
                      % (TILE, TILE),
                      lambda s, d: [["sh", "-c", 'mkdir -p "$2" && convert-im6.q16 "$1" -crop '
                                     '%dx%d +repage "$2/tile-%%d.bmp"' % (TILE, TILE), "im", s, d]],
                      missing=need("convert-im6.q16"), checked=False))
    tools.append(Tool("libvips", "vips dzsave IN OUT/t --depth one --tile-size %d --overlap 0 "
                      "--suffix .bmp" % TILE,
                      lambda s, d: [["sh", "-c", 'mkdir -p "$2" && vips dzsave "$1" "$2/t" '
                                     '--depth one --tile-size %d --overlap 0 --suffix .bmp' % TILE,
                                     "vips", s, d]],
                      missing=need("vips"), checked=False))
    tools.append(Tool(TILE_FLOOR, "zoro_tile_floor IN OUT %d %d %d" % (width, height, TILE),
                      lambda s, d: [[str(floor), s, d, str(width), str(height), str(TILE)]],
                      kind="floor", checked=False,
                      missing=None if floor else "not built"))
    tools.append(Tool(TILE_BAND, "zoro_tile_floor IN OUT %d %d %d --band" % (width, height, TILE),
                      lambda s, d: [[str(floor), s, d, str(width), str(height), str(TILE),
                                     "--band"]],
                      kind="floor", checked=False,
                      missing=None if floor else "not built"))
    return tools


def region_rects(size):
    """REGIONS rectangles of REGION_SIZE inside a picture of `size`, the same every run."""
    state = 12345
    rects = []
    for _ in range(REGIONS):
        numbers = []
        for _ in range(2):
            state = (state * 1103515245 + 12345) % 2 ** 31
            numbers.append(state)
        rects.append((numbers[0] % (size[0] - REGION_SIZE), numbers[1] % (size[1] - REGION_SIZE)))
    return rects


def region_tools(programs, work):
    bmptool = programs["bmptool"]
    rects = region_rects(LARGE)
    listing = work / "regions.txt"
    listing.write_text("".join("%d %d %d %d region-%d.bmp\n" % (
        REGION_SIZE, REGION_SIZE, l, t, i) for i, (l, t) in enumerate(rects)))
    tools = [Tool(OURS, "bmptool crop IN --regions LIST (%d lines) --quiet" % REGIONS,
                  lambda s, d: [["sh", "-c", 'mkdir -p "$2" && cd "$2" && "$3" crop "$1" '
                                 '--regions "$4" --quiet', "regions", s, d, str(bmptool),
                                 str(listing)]], kind=OURS, checked=False),
             script_tool("bmptool, one crop a region", "%d x bmptool crop IN OUT/... %d %d "
                         "LEFT TOP" % (REGIONS, REGION_SIZE, REGION_SIZE),
                         ['"%s" crop "$1" "$2/region-%d.bmp" %d %d %d %d' % (
                             bmptool, i, REGION_SIZE, REGION_SIZE, l, t)
                          for i, (l, t) in enumerate(rects)], work, kind="variant")]
    pillow = python_with("PIL")
    boxes = [(l, t, l + REGION_SIZE, t + REGION_SIZE) for l, t in rects]
    tools.append(Tool("Pillow", "Image.MAX_IMAGE_PIXELS = None; open and load once, then "
                      "crop and save each region",
                      lambda s, d: [[pillow, "-c",
                                     "import os, sys\nfrom PIL import Image\n"
                                     "Image.MAX_IMAGE_PIXELS = None\n"
                                     "im = Image.open(sys.argv[1]); im.load()\n"
                                     "os.makedirs(sys.argv[2], exist_ok=True)\n"
                                     "for i, box in enumerate(%r):\n"
                                     "    im.crop(box).save('%%s/region-%%d.bmp' %% (sys.argv[2], i))\n"
                                     % (boxes,), s, d]],
                      missing=None if pillow else "not installed: python3-pil", checked=False))
    return tools


def whole_floor(output_bytes):
    """Reads the input into /dev/null and writes `output_bytes` zero bytes, a mebibyte per
    call, so that neither the bytes nor the calls cost more than they must."""
    return Tool(WHOLE_FLOOR, "dd if=IN of=/dev/null bs=1M; dd if=/dev/zero of=OUT bs=1M "
                "(SIZE bytes)",
                lambda s, d: [["sh", "-c", 'dd if="$1" of=/dev/null bs=1M status=none && '
                               'dd if=/dev/zero of="$3" bs=1M count="$2" iflag=count_bytes '
                               'status=none', "floor", s, str(output_bytes), d]],
                kind="floor", checked=False)


# ---- Measuring -------------------------------------------------------------------------

TIME = "/usr/bin/time"
LIBC = ctypes.CDLL(None, use_errno=True)


def without_huge_pages():
    """Runs in the child before it starts the command. The flag survives exec and passes
    to children, so the command gets no transparent huge pages whatever it asks of madvise:
    the same program, as if it had never asked."""
    if LIBC.prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_THP_DISABLE) failed")


def run_once(tool, source, destination, work):
    """Wall seconds and peak resident KiB of one run; the peak of a pipeline is the sum of
    its stages' peaks, since they run at the same time.

    Each stage runs under GNU time, whose own small footprint is what a stage inherits
    before it starts: a child of this script would report the script's memory instead."""
    stages = tool.stages(source, destination)
    reports = [work / ("peak-%d.txt" % i) for i in range(len(stages))]
    stages = [[TIME, "-f", "%M", "-o", str(r)] + argv for r, argv in zip(reports, stages)]
    log = work / "stderr.txt"
    before = without_huge_pages if tool.no_huge_pages else None
    with open(log, "wb") as errors:
        output = open(destination, "wb") if tool.to_stdout else None
        start = time.perf_counter()
        processes = []
        upstream = subprocess.DEVNULL
        for i, argv in enumerate(stages):
            last = i == len(stages) - 1
            process = subprocess.Popen(argv, stdin=upstream, stderr=errors, preexec_fn=before,
                                       stdout=(output if tool.to_stdout else subprocess.DEVNULL)
                                       if last else subprocess.PIPE)
            if upstream is not subprocess.DEVNULL:
                upstream.close()
            upstream = process.stdout if not last else None
            processes.append(process)
        failed = False
        for process in processes:
            failed = process.wait() != 0 or failed
        seconds = time.perf_counter() - start
        if output:
            output.close()
    if failed:
        raise RuntimeError(log.read_text(errors="replace").strip() or "failed")
    return seconds, sum(int(r.read_text().split()[-1]) for r in reports)


def idle(seconds):
    """Writes back what earlier runs left and then does nothing, long enough for the host to
    take back the memory they freed."""
    os.sync()
    time.sleep(seconds)


def first_touch_ms_per_mib(huge_pages, mebibytes=128):
    """Milliseconds per MiB that this process pays to touch fresh private memory once, in
    4 KiB pages or in the transparent huge pages that madvise asks for."""
    size = mebibytes << 20
    block = mmap.mmap(-1, size, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS)
    if huge_pages:
        block.madvise(mmap.MADV_HUGEPAGE)
    view = ctypes.c_char.from_buffer(block)
    start = time.perf_counter()
    ctypes.memset(ctypes.addressof(view), 1, size)
    seconds = time.perf_counter() - start
    del view
    block.close()
    return seconds * 1000 / mebibytes


def memory_probe(pause):
    """How cold "cold" is: the price of fresh memory after an idle pause and right after
    other memory was freed, in both page sizes."""
    idle(pause)
    probe = {"4k_cold": first_touch_ms_per_mib(False)}
    idle(pause)
    probe["huge_cold"] = first_touch_ms_per_mib(True)
    probe["huge_warm"] = first_touch_ms_per_mib(True)
    probe["4k_warm"] = first_touch_ms_per_mib(False)
    return probe


def file_name(text):
    return re.sub(r"[^A-Za-z0-9]+", "-", text).strip("-")


def measure(tools, source, work, label, mode, runs, pause, onto_existing=False):
    """Times every tool `runs` times in the given mode (see the top of this file) and
    returns {name: result}. With `onto_existing` each timed run replaces the output of the
    run before instead of writing a new file."""
    with open(source, "rb") as stream:  # into the page cache
        while stream.read(1 << 24):
            pass
    results = {}
    for tool in tools:
        results[tool.name] = {"shown": tool.shown, "kind": tool.kind, "times": [], "peaks": [],
                              "output": str(work / ("%s-%s.bmp" % (label, file_name(tool.name)))),
                              "error": tool.missing}

    def run(tool, timed):
        result = results[tool.name]
        if result["error"]:
            return
        output = Path(result["output"])
        if output.is_dir():
            shutil.rmtree(output)
        elif output.exists() and not (timed and onto_existing):
            output.unlink()
        if timed and mode == "cold":
            idle(pause)
        try:
            seconds, peak = run_once(tool, source, str(output), work)
        except (OSError, RuntimeError, subprocess.SubprocessError) as error:
            result["error"] = "failed: " + (str(error).splitlines() or ["?"])[-1][:120]
            return
        if timed:
            result["times"].append(seconds)
            result["peaks"].append(peak)

    if mode == "warm":
        for tool in tools:
            for round_number in range(runs + 1):
                run(tool, round_number > 0)
    else:
        for tool in tools:  # programs and their libraries into the page cache
            run(tool, False)
        for round_number in range(runs):
            turn = round_number % len(tools)
            for tool in tools[turn:] + tools[:turn]:
                run(tool, True)
    for result in results.values():
        if result["times"]:
            result["median"] = statistics.median(result["times"])
            result["peak_mib"] = max(result["peaks"]) / 1024
    return results


# ---- Checking the pixels ---------------------------------------------------------------

def widened_alike(ours, theirs):
    """True when both planes hold the same stored samples, each tool widening them to 8 bits
    its own way: every value of theirs stands for one value of ours, in the same order.
    16-bit inputs need this, since the tools widen 5 or 6 stored bits as they see fit while
    our reader keeps the top 5 bits of every channel, times 8."""
    codes = bytearray(2 * len(ours))
    codes[0::2] = theirs
    codes[1::2] = ours
    meaning = {}
    for code in set(memoryview(codes).cast("H")):
        if meaning.setdefault(code & 0xFF, code >> 8) != code >> 8:
            return False
    values = [meaning[v] for v in sorted(meaning)]
    return values == sorted(values)


def first_difference(a, b, width):
    for index, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "first at (%d, %d)" % (index % width, index // width)
    return "sizes differ"


def check_pixels(results, expected, input_depth):
    """Marks each checked result with whether its output holds the `expected` planes."""
    width, height, planes_expected = expected
    for result in results.values():
        if result["error"] or "same" in result:
            continue
        try:
            got_width, got_height, planes = bmp_planes.read_planes(result["output"])
        except (OSError, bmp_planes.Unsupported) as error:
            result["same"] = "unreadable: %s" % error
            continue
        if (got_width, got_height) != (width, height):
            result["same"] = "no: %d x %d" % (got_width, got_height)
        elif input_depth == 16:
            alike = all(widened_alike(e, p) for e, p in zip(planes_expected, planes))
            result["same"] = "same samples" if alike else "no: other samples"
        else:
            differing = [c for c in range(3) if planes[c] != planes_expected[c]]
            result["same"] = "yes" if not differing else "no: " + first_difference(
                planes[differing[0]], planes_expected[differing[0]], width)


def check_crops(results, tools, input_depth):
    """Checks every output against ours, or against the first tool's that worked when ours
    did not."""
    checked = {t.name: results[t.name] for t in tools if t.checked}
    for name, result in results.items():
        if name not in checked:
            result["same"] = "-"
    reference = next((n for n, r in checked.items() if not r["error"]), None)
    if reference is None:
        return
    expected = bmp_planes.read_planes(checked[reference]["output"])
    checked[reference]["same"] = "reference"
    check_pixels(checked, expected, input_depth)


def check_conversions(results, tools, source):
    """Checks every output against the input it was made from."""
    for tool in tools:
        if not tool.checked:
            results[tool.name]["same"] = "-"
    check_pixels(results, bmp_planes.read_planes(source), 24)


# ---- Reporting -------------------------------------------------------------------------

MODE_TITLES = {"cold": "Cold: each run after an idle pause, the tools taking turns",
               "warm": "Back to back: each tool's runs in a row"}


def mode_method(mode, section):
    if mode == "cold":
        return ("Median of %d runs per tool, each after %g s of idleness, the tools taking "
                "turns; one untimed round first. Peak memory is the largest of the runs."
                % (section["runs"], section["pause"]))
    return ("Median of %d runs per tool after one warm-up run, each tool's runs in a row. "
            "Peak memory is the largest of the runs." % section["runs"])


def ratio(value, base):
    return "%.2f" % (value / base) if base else "-"


def table(results, heading):
    """A markdown table of one part under the `heading` lines; pipes in commands are escaped
    for the table."""
    ours = results.get(OURS, {})
    lines = heading + ["",
             "| Tool | Command | Median wall time (s) | Range (s) | Peak memory (MiB) "
             "| Time / ours | Memory / ours | Same pixels |",
             "|---|---|---:|---:|---:|---:|---:|---|"]
    for name, result in results.items():
        shown = result["shown"].replace("|", "\\|")
        if "median" not in result:
            lines.append("| %s | `%s` | %s | | | | | |" % (name, shown, result["error"]))
            continue
        lines.append("| %s | `%s` | %.3f | %.3f–%.3f | %.0f | %s | %s | %s |" % (
            name, shown, result["median"], min(result["times"]), max(result["times"]),
            result["peak_mib"], ratio(result["median"], ours.get("median")),
            ratio(result["peak_mib"], ours.get("peak_mib")), result.get("same", "not checked")))
    return lines + [""]


def verdict(met):
    return "met" if met else "NOT met"


def crop_targets(mode, results, part="24"):
    """The crop's targets, each with the figures it is judged on."""
    share = FULL_READING_TARGETS.get(part, 0.2)
    what = "Crop" if part == "24" else "Crop of the %s" % CROPS[part][1]
    ours = results.get(OURS, {})
    peers = {n: r for n, r in results.items() if r["kind"] == "peer" and "median" in r}
    floor = results.get(STREAM_FLOOR, {})
    if "median" not in ours or not peers or "median" not in floor:
        return []
    name = min(peers, key=lambda n: peers[n]["median"])
    fastest = peers[name]["median"]
    return [
        "- %s, %s: at most %g × the fastest peer's median (%s, %.3f s) and at most 2 × "
        "the needed-bytes floor's (%.3f s): ours %.3f s (%.2f × and %.2f ×), %s" % (
            what, mode, share, name, fastest, floor["median"], ours["median"],
            ours["median"] / fastest, ours["median"] / floor["median"],
            verdict(ours["median"] <= share * fastest and
                    ours["median"] <= 2 * floor["median"])),
        "- %s memory, %s: at most %d MiB: ours %.0f MiB, %s" % (
            what, mode, MEMORY_TARGET_MIB, ours["peak_mib"],
            verdict(ours["peak_mib"] <= MEMORY_TARGET_MIB))]


def convert_targets(mode, results):
    ours, pillow = results.get(OURS, {}), results.get("Pillow", {})
    floor = results.get(WHOLE_FLOOR, {})
    lines = []
    if "median" in ours and "median" in pillow and mode == "cold":
        lines.append("- Load and save, cold: no slower than Pillow's open and save "
                     "(%.3f s): ours %.3f s, %s" % (pillow["median"], ours["median"],
                                                    verdict(ours["median"] <= pillow["median"])))
    if "median" in ours and "median" in floor:
        lines.append("- Load and save, %s: within twice the whole-file floor (%.3f s): ours "
                     "%.3f s, %s" % (mode, floor["median"], ours["median"],
                                     verdict(ours["median"] <= 2 * floor["median"])))
    return lines


def tile_targets(mode, results):
    ours, floor = results.get(OURS, {}), results.get(TILE_FLOOR, {})
    others = {n: r for n, r in results.items() if r["kind"] in ("peer", "variant") and "median" in r}
    if "median" not in ours or "median" not in floor or not others:
        return []
    name = min(others, key=lambda n: others[n]["median"])
    fastest = others[name]["median"]
    return [
        "- Tiling, %s: at most 1.3 × the floor's median (%.3f s) and at most 0.4 × the fastest "
        "other's (%s, %.3f s): ours %.3f s (%.2f × and %.2f ×), %s" % (
            mode, floor["median"], name, fastest, ours["median"], ours["median"] / floor["median"],
            ours["median"] / fastest,
            verdict(ours["median"] <= 1.3 * floor["median"] and ours["median"] <= 0.4 * fastest)),
        "- Tiling memory, %s: at most 32 MiB: ours %.0f MiB, %s" % (
            mode, ours["peak_mib"], verdict(ours["peak_mib"] <= 32))] + band_line(mode, results)


def band_line(mode, results):
    ours, band = results.get(OURS, {}), results.get(TILE_BAND, {})
    if "median" not in ours or "median" not in band:
        return []
    return ["- Tiling, %s, beside the tiles' own bytes written whole from a band (%.3f s, "
            "%.0f MiB): ours %.2f ×" % (mode, band["median"], band["peak_mib"],
                                        ours["median"] / band["median"])]


def section_note(mode, part, section):
    what = {"convert": "load and save", "tile": "tiling",
            "regions": "regions"}.get(part) or "crop of the %s" % CROPS[part][1]
    before, after = section["load"]
    touch = section["first_touch"]
    pause = ", %g s pauses" % section["pause"] if mode == "cold" else ""
    return ("- %s, %s: %d runs%s; ours %s; %s; load average %.2f before, %.2f after. Fresh "
            "memory cost %.2f ms per MiB in 4 KiB pages and %.2f in huge pages after an idle "
            "pause, %.2f and %.2f right after other memory was freed." % (
                mode, what, section["runs"], pause, section["commit"], section["when"], before,
                after, touch["4k_cold"], touch["huge_cold"], touch["4k_warm"],
                touch["huge_warm"]))


def report(data):
    sections = data["sections"]
    rect = data["rect"]
    lines = ["### Cropping %d x %d at left %d, top %d out of the %s picture" % (
        tuple(rect) + (data["size"],)), ""]
    for mode in MODES:
        crops = [(part, sections[mode]["crop" + part]) for part in CROPS
                 if "crop" + part in sections.get(mode, {})]
        if crops:
            lines += ["#### " + MODE_TITLES[mode], "", mode_method(mode, crops[0][1]), ""]
            for part, section in crops:
                lines += table(section["results"], ["##### " + CROPS[part][1][0].upper() + CROPS[part][1][1:]])
    for part, title in (("tile", "### Tiling the 24-bit picture into %d x %d tiles, edge tiles "
                                 "cut" % (TILE, TILE)),
                        ("regions", "### %d regions of %d x %d out of a %d x %d picture" % (
                            (REGIONS, REGION_SIZE, REGION_SIZE) + LARGE))):
        done = [(m, sections[m][part]) for m in MODES if part in sections.get(m, {})]
        if done:
            lines += [title, ""]
            for mode, section in done:
                lines += table(section["results"], ["#### " + MODE_TITLES[mode].split(":")[0],
                                                    "", mode_method(mode, section)])
    converts = [(m, sections[m]["convert"]) for m in MODES if "convert" in sections.get(m, {})]
    if converts:
        lines += ["### Loading and saving the whole 24-bit picture", ""]
        for mode, section in converts:
            lines += table(section["results"], ["#### " + MODE_TITLES[mode].split(":")[0], "",
                                                mode_method(mode, section)])
    targets = []
    for mode in MODES:
        for part in ["24"] + list(FULL_READING_TARGETS):
            if "crop" + part in sections.get(mode, {}):
                targets += crop_targets(mode, sections[mode]["crop" + part]["results"], part)
        if "convert" in sections.get(mode, {}):
            targets += convert_targets(mode, sections[mode]["convert"]["results"])
        if "tile" in sections.get(mode, {}):
            targets += tile_targets(mode, sections[mode]["tile"]["results"])
    lines += ["### Targets", ""] + (targets or ["- not measured"]) + ["", "### Where and when",
                                                                       ""]
    for mode in MODES:
        for part in PARTS:
            section = sections.get(mode, {}).get(part if part in WHOLE_PARTS else "crop" + part)
            if section:
                lines.append(section_note(mode, part, section))
    lines += ["", data["machine"], ""]
    return "\n".join(lines)


def summary(data):
    """The short tables of the 24-bit crop and the load and save line that
    docs/performance.md shows, from the results measured so far."""
    sections = data["sections"]
    lines = []
    for mode in MODES:
        section = sections.get(mode, {}).get("crop24")
        if not section:
            continue
        results = section["results"]
        ours = results.get(OURS, {})
        lines += ["%s, 24-bit input. %s" % (MODE_TITLES[mode].split(":")[0],
                                              mode_method(mode, section)), "",
                  "| Tool | Median wall time (s) | Peak memory (MiB) | Time / ours |",
                  "|---|---:|---:|---:|"]
        for name, result in sorted(results.items(),
                                   key=lambda item: (item[1]["kind"] == "floor",
                                                     item[1].get("median", 1e9))):
            if "median" in result:
                lines.append("| %s | %.3f | %.0f | %s |" % (
                    name, result["median"], result["peak_mib"],
                    ratio(result["median"], ours.get("median"))))
        lines.append("")
    converts = [(mode, sections[mode]["convert"]["results"]) for mode in MODES
                if "convert" in sections.get(mode, {})]
    for mode, results in converts:
        figures = ["%s %.3f s" % (n, r["median"]) for n, r in results.items() if "median" in r]
        lines.append("Loading and saving the whole 24-bit picture, %s: %s." % (
            MODE_TITLES[mode].split(":")[0].lower(), ", ".join(figures)))
    return "\n".join(lines) + "\n"


def first_line(argv):
    try:
        done = subprocess.run(argv, capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return "not installed"
    text = (done.stdout or done.stderr).strip().splitlines()
    return text[0] if text else "unknown"


def machine_note():
    cpu = "unknown"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2 ** 30
    system = platform.freedesktop_os_release().get("PRETTY_NAME", "Linux") if hasattr(
        platform, "freedesktop_os_release") else platform.platform()
    try:
        huge_pages = Path("/sys/kernel/mm/transparent_hugepage/enabled").read_text().strip()
    except OSError:
        huge_pages = "unknown"
    pillow = python_with("PIL")
    versions = [
        "Pillow " + (first_line([pillow, "-c", "import PIL; print(PIL.__version__)"])
                     if pillow else "not installed"),
        first_line(["convert-im6.q16", "-version"]).replace("Version: ", ""),
        first_line(["gm", "-version"]),
        first_line(["vips", "--version"]),
        first_line(["bmptopnm", "--version"]).replace("bmptopnm: Using libnetpbm from ", ""),
    ]
    return ("Machine: %s, %d cores, %.0f GiB of memory; %s, kernel %s; transparent huge "
            "pages: %s. Versions: %s.") % (cpu, os.cpu_count(), memory, system,
                                           platform.release(), huge_pages, "; ".join(versions))


def draw_chart(data, mode, path):
    """The bar chart of one mode: wall time and peak memory of every tool at each depth."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plot

    sections = data["sections"].get(mode, {})
    depths = [part for part in CROPS if "crop" + part in sections]
    if not depths:
        return
    names = []
    for depth in depths:
        names += [n for n, r in sections["crop" + depth]["results"].items()
                  if "median" in r and n not in names]
    figure, axes = plot.subplots(1, 2, figsize=(12, 0.6 * len(names) + 2), sharey=True)
    height = 0.8 / len(depths)
    colours = {"24": "#1f77b4", "8": "#ff7f0e", "16": "#2ca02c", "topdown24": "#9467bd",
               "fields32": "#8c564b", "rle8": "#e377c2"}
    for k, depth in enumerate(depths):
        results = sections["crop" + depth]["results"]
        positions = [i + (k - (len(depths) - 1) / 2) * height for i in range(len(names))]
        for axis, key in zip(axes, ("median", "peak_mib")):
            values = [results.get(n, {}).get(key, 0) for n in names]
            bars = axis.barh(positions, values, height, label=CROPS[depth][1],
                             color=colours.get(depth))
            axis.bar_label(bars, fmt="%.3f" if key == "median" else "%.0f", fontsize=7,
                           padding=2)
    axes[0].set_yticks(range(len(names)), names)
    axes[0].invert_yaxis()
    axes[0].set_xlabel("median wall time (s)")
    axes[1].set_xlabel("peak resident memory (MiB)")
    axes[0].legend(loc="lower right")
    rect = data["rect"]
    how = ("each run after an idle pause, tools taking turns" if mode == "cold"
           else "runs back to back")
    figure.suptitle("Cropping %d x %d at (%d, %d) out of a %s picture, whole processes, %s"
                    % (rect[0], rect[1], rect[2], rect[3], data["size"], how))
    figure.tight_layout()
    figure.savefig(path, dpi=100)


def charts(data, json_path, folder):
    """Draws here if matplotlib is at hand, otherwise with an interpreter that has it."""
    for mode, name in (("cold", "comparison.png"), ("warm", "comparison-warm.png")):
        if not data["sections"].get(mode):
            continue
        try:
            import matplotlib  # noqa: F401
        except ImportError:
            interpreter = python_with("matplotlib")
            if interpreter is None:
                print("no chart: matplotlib is not installed", file=sys.stderr)
                return
            subprocess.run([interpreter, __file__, "--chart-from", str(json_path), mode,
                            str(folder / name)], check=True)
            continue
        draw_chart(data, mode, folder / name)


# ---- The whole run ---------------------------------------------------------------------

def variant_list(args, bmptool):
    """(name, program, no_huge_pages) of ours and of every variant asked for."""
    variants = [(OURS, bmptool, False)]
    if args.no_huge_pages:
        variants.append((NO_HUGE_PAGES, bmptool, True))
    for text in args.variant:
        name, _, where = text.partition("=")
        where = Path(where).resolve()
        program = find_in_build(where, "bmptool") if where.is_dir() else where
        variants.append((name, program if program and program.exists() else None, False))
    return variants


def make_inputs(programs, work, size):
    """The pictures of every part, written again only when the size changes."""
    width, height = size
    inputs = {part: work / CROPS[part][0] for part in CROPS}
    stamp = work / ("pictures-%dx%d.stamp" % size)
    if stamp.exists() and all(p.exists() for p in inputs.values()):
        return inputs
    if programs["zoro_make_inputs"] is None:
        raise SystemExit("zoro_make_inputs is not built and there are no inputs in %s" % work)
    print("writing the inputs (%dx%d) into %s" % (width, height, work), file=sys.stderr)
    for old in work.glob("picture*.stamp"):
        old.unlink()
    subprocess.run([str(programs["zoro_make_inputs"]), str(work), str(width), str(height)],
                   check=True)
    stamp.touch()
    return inputs


def large_input(programs, work):
    """The 24-bit picture of LARGE, written once."""
    path = work / ("picture-%dx%d-24.bmp" % LARGE)
    if not path.exists():
        print("writing the %d x %d input" % LARGE, file=sys.stderr)
        subprocess.run([str(programs["zoro_make_inputs"]), str(work), str(LARGE[0]),
                        str(LARGE[1]), "24"], check=True)
    return path


def run_part(part, args, programs, variants, inputs, rect, work, size):
    """Measures one part and returns its section of the results."""
    load_before = os.getloadavg()[0]
    if part in ("tile", "regions"):
        print("%s" % ("tiling the 24-bit input" if part == "tile" else
                      "cutting %d regions out of the %d x %d input" % ((REGIONS,) + LARGE)),
              file=sys.stderr)
        tools = tile_tools(programs, size, work) if part == "tile" else region_tools(programs, work)
        source = inputs["24"] if part == "tile" else large_input(programs, work)
        results = measure(tools, str(source), work, part, args.mode, args.runs, args.pause)
        for result in results.values():
            result["same"] = "-"
    elif part == "convert":
        print("loading and saving the 24-bit input", file=sys.stderr)
        tools = convert_tools(variants, inputs["24"].stat().st_size)
        results = measure(tools, str(inputs["24"]), work, "convert", args.mode, args.runs,
                          args.pause)
        check_conversions(results, tools, str(inputs["24"]))
    else:
        print("cropping the %s" % CROPS[part][1], file=sys.stderr)
        output_bytes = 54 + (rect[0] * 3 + 3) // 4 * 4 * rect[1]  # a 24-bit file of the rect
        # The RLE8 floor reads what it must and writes the output's size undecoded.
        tools = crop_tools(variants, programs["zoro_stream_floor"], rect, output_bytes,
                           CROPS[part][2], floor_checked=part != "rle8")
        results = measure(tools, str(inputs[part]), work, "crop" + part, args.mode,
                          args.runs, args.pause, args.onto_existing)
        check_crops(results, tools, 16 if part == "16" else 24)
    return {"runs": args.runs, "pause": args.pause, "results": results,
            "commit": source_version(),
            "when": time.strftime("%Y-%m-%d %H:%M"),
            "load": [load_before, os.getloadavg()[0]]}


def source_version():
    """The commit measured, marked when the sources differ from it; the results this script
    writes do not count."""
    commit = first_line(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"])
    changed = subprocess.run(["git", "-C", str(ROOT), "status", "--porcelain", "--", ".",
                              ":!bench/results"], capture_output=True, text=True).stdout
    return commit + ("-dirty" if changed.strip() else "")


def load_results(path, size, rect, fresh):
    if path.exists() and not fresh:
        with open(path) as stream:
            data = json.load(stream)
        if data.get("size") == size and data.get("rect") == list(rect) and "sections" in data:
            return data
    return {"size": size, "rect": list(rect), "sections": {}}


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "release",
                        help="build folder with bmptool (default: build/release)")
    parser.add_argument("--no-build", action="store_true",
                        help="use the build folder as it is instead of building first")
    parser.add_argument("--mode", choices=MODES, default="cold",
                        help="cold (default): an idle pause before each run, the tools "
                        "taking turns; warm: each tool's runs back to back")
    parser.add_argument("--parts", default=",".join(PARTS),
                        help="what to measure, among %s (crops of those inputs) and "
                        "convert (default: all)" % ", ".join(CROPS))
    parser.add_argument("--runs", type=int,
                        help="timed runs per tool (default 3 cold, 5 warm)")
    parser.add_argument("--pause", type=float, default=5.0,
                        help="idle seconds before each cold run (default 5)")
    parser.add_argument("--no-huge-pages", action="store_true",
                        help="also run our bmptool with transparent huge pages disabled")
    parser.add_argument("--variant", action="append", default=[], metavar="NAME=PATH",
                        help="also run another bmptool, or the one in another build folder")
    parser.add_argument("--onto-existing", action="store_true",
                        help="crops replace an existing output file instead of writing a new "
                             "one (give a --results folder of its own)")
    parser.add_argument("--size", default="8000x6000", help="input size (default 8000x6000)")
    parser.add_argument("--work", type=Path, help="folder for inputs and outputs "
                        "(default: BUILD/compare)")
    parser.add_argument("--results", type=Path, default=ROOT / "bench" / "results",
                        help="folder for comparison.md, .json and .png "
                        "(default: bench/results)")
    parser.add_argument("--fresh", action="store_true",
                        help="forget the parts measured by earlier runs")
    parser.add_argument("--summary", action="store_true",
                        help="print docs/performance.md's tables from the results measured so far "
                        "and stop")
    parser.add_argument("--chart-from", nargs=3, metavar=("JSON", "MODE", "PNG"),
                        help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.parts = [p.strip() for p in args.parts.split(",") if p.strip()]
    unknown = [p for p in args.parts if p not in PARTS]
    if unknown:
        parser.error("unknown parts: %s" % ", ".join(unknown))
    if args.runs is None:
        args.runs = 3 if args.mode == "cold" else 5
    return args


def main():
    args = parse_arguments()
    if args.chart_from:
        with open(args.chart_from[0]) as stream:
            draw_chart(json.load(stream), args.chart_from[1], args.chart_from[2])
        return 0
    if args.summary:
        with open(args.results / "comparison.json") as stream:
            print(summary(json.load(stream)), end="")
        return 0
    if not os.access(TIME, os.X_OK):
        print("GNU time (%s) is needed to measure peak memory" % TIME, file=sys.stderr)
        return 1
    started = time.monotonic()
    size = tuple(int(v) for v in args.size.lower().split("x"))
    rect = (size[0] // 2, size[1] // 2, size[0] // 4, size[1] // 4)
    build = args.build.resolve()
    programs = ensure_built(build, not args.no_build)
    variants = variant_list(args, programs["bmptool"])
    work = (args.work or build / "compare").resolve()
    work.mkdir(parents=True, exist_ok=True)
    inputs = make_inputs(programs, work, size)

    first_touch = memory_probe(args.pause)
    path = args.results / "comparison.json"
    data = load_results(path, args.size, rect, args.fresh)
    for part in args.parts:
        section = run_part(part, args, programs, variants, inputs, rect, work, size)
        section["first_touch"] = first_touch
        key = part if part in WHOLE_PARTS else "crop" + part
        data["sections"].setdefault(args.mode, {})[key] = section
    data["machine"] = machine_note()
    text = report(data)
    print(text)
    args.results.mkdir(parents=True, exist_ok=True)
    (args.results / "comparison.md").write_text(text)
    with open(path, "w") as stream:
        json.dump(data, stream, indent=1)
    charts(data, path, args.results)
    print("took %.0f s" % (time.monotonic() - started), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
