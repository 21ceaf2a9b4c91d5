#!/usr/bin/python3
"""Regions read into NumPy arrays from Python: zoro.read_region against a floor and Pillow.

Each figure is a fresh process, started after an idle pause so that its memory is cold, as
a host meets it; in process, only the call is timed, after the imports.

  read_region  4000 x 3000 at (2000, 1500) of the 8000 x 6000 24-bit picture:
               zoro.read_region; the floor, numpy.empty and a readinto of the
               rectangle's bytes, row by row; Pillow, numpy.asarray(Image.open(p).crop(box));
               each in process and as a whole process
  patches      1000 random 256 x 256 patches of the 20000 x 15000 picture, in process:
               zoro.read_region each (a path call: open, read, close); the same through
               one handle, zoro.open(p).read_region (zoro_source_read_region); Pillow,
               opened and loaded once, then cropped

  python3 bench/read_region.py [--build build/release] [--runs 3] [--pause 5]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PYTHON = "/usr/bin/python3"

READ = r"""
import resource, sys, time
import numpy
mode, path = sys.argv[1], sys.argv[2]
left, top, width, height = 2000, 1500, 4000, 3000
started = time.perf_counter()
if mode == "zoro":
    import zoro
    array = zoro.read_region(path, (left, top, left + width, top + height))
elif mode == "floor":
    # The rectangle's stored bytes, bottom row first, read straight into the array.
    array = numpy.empty((height, width, 3), numpy.uint8)
    with open(path, "rb", buffering=0) as f:
        picture_width, picture_height = 8000, 6000
        row_bytes = (picture_width * 3 + 3) // 4 * 4
        for j in range(height):
            f.seek(54 + (picture_height - 1 - top - j) * row_bytes + 3 * left)
            f.readinto(memoryview(array[j]).cast("B"))
else:
    from PIL import Image
    array = numpy.asarray(Image.open(path).crop((left, top, left + width, top + height)))
elapsed = time.perf_counter() - started
print(elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024, array.shape)
"""

PATCHES = r"""
import resource, sys, time
import numpy
mode, path = sys.argv[1], sys.argv[2]
state, boxes = 12345, []
for _ in range(1000):
    numbers = []
    for _ in range(2):
        state = (state * 1103515245 + 12345) % 2 ** 31
        numbers.append(state)
    left, top = numbers[0] % (20000 - 256), numbers[1] % (15000 - 256)
    boxes.append((left, top, left + 256, top + 256))
started = time.perf_counter()
total = 0
if mode == "zoro":
    import zoro
    for box in boxes:
        total += int(zoro.read_region(path, box)[0, 0, 0])
elif mode == "handle":
    import zoro
    with zoro.open(path) as source:
        for box in boxes:
            total += int(source.read_region(box)[0, 0, 0])
else:
    from PIL import Image
    Image.MAX_IMAGE_PIXELS = None
    picture = Image.open(path)
    picture.load()
    for box in boxes:
        total += int(numpy.asarray(picture.crop(box))[0, 0, 0])
elapsed = time.perf_counter() - started
print(elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024, total)
"""


def run(script, mode, path, package, pause):
    time.sleep(pause)
    environment = dict(os.environ, PYTHONPATH=str(package))
    started = time.perf_counter()
    out = subprocess.run([PYTHON, "-c", script, mode, str(path)], env=environment, check=True,
                         capture_output=True, text=True).stdout.split()
    whole = time.perf_counter() - started
    return {"call": float(out[0]), "process": whole, "peak_mib": float(out[1])}


def measure(script, modes, path, package, runs, pause):
    results = {mode: [] for mode in modes}
    for mode in modes:  # one untimed round
        run(script, mode, path, package, 0)
    for _ in range(runs):
        for mode in modes:
            results[mode].append(run(script, mode, path, package, pause))
    return {mode: {key: statistics.median(r[key] for r in rs) if key != "peak_mib"
                   else max(r[key] for r in rs) for key in rs[0]}
            for mode, rs in results.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "release")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pause", type=float, default=5.0)
    parser.add_argument("--patch-modes", default="zoro,handle,Pillow",
                        help="the patch readers to measure (a build before zoro.open has no "
                        "handle)")
    args = parser.parse_args()
    build = args.build.resolve()
    package = build / "python"
    picture = build / "compare" / "picture-24.bmp"
    large = build / "compare" / "picture-20000x15000-24.bmp"
    for path, size in ((picture, ("8000", "6000")), (large, ("20000", "15000"))):
        if not path.exists():
            subprocess.run([str(build / "bench" / "zoro_make_inputs"), str(path.parent), *size,
                            "24"], check=True)
    region = measure(READ, ["zoro", "floor", "Pillow"], picture, package, args.runs, args.pause)
    patches = measure(PATCHES, args.patch_modes.split(","), large, package, args.runs,
                      args.pause)
    print(json.dumps({"read_region": region, "patches": patches}, indent=1))
    z, f, p = region["zoro"], region["floor"], region["Pillow"]
    print("read_region 4000 x 3000, cold: zoro %.3f s in process (%.2f x the floor's %.3f s, "
          "%.2f x Pillow's %.3f s); whole processes %.3f s, floor %.3f s, Pillow %.3f s; "
          "peaks %.0f, %.0f, %.0f MiB"
          % (z["call"], z["call"] / f["call"], f["call"], z["call"] / p["call"], p["call"],
             z["process"], f["process"], p["process"], z["peak_mib"], f["peak_mib"],
             p["peak_mib"]))
    if "handle" not in patches:
        z = patches["zoro"]
        print("1000 patches of 256 x 256, cold, in process: path calls %.0f patches/s (%.3f s)"
              % (1000 / z["call"], z["call"]))
        return 0
    z, h, p = patches["zoro"], patches["handle"], patches["Pillow"]
    print("1000 patches of 256 x 256, cold, in process: one handle %.0f patches/s (%.3f s, "
          "peak %.0f MiB); path calls %.0f patches/s (%.3f s, peak %.0f MiB); Pillow %.0f "
          "patches/s (%.3f s with its load, peak %.0f MiB)"
          % (1000 / h["call"], h["call"], h["peak_mib"], 1000 / z["call"], z["call"],
             z["peak_mib"], 1000 / p["call"], p["call"], p["peak_mib"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
