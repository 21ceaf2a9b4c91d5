#!/usr/bin/python3
"""Thumbnails and reduced reads, cold, against their floors and the peers.

Every figure is a fresh process after an idle pause, so that its memory is cold, as a host
meets it; the tools take turns. Peaks are /usr/bin/time's on the measured process itself.

  thumbnail  each picture fitted inside 256 x 256, whole processes:
             bmptool thumbnail SRC DST --size 256; the floor, zoro_read_floor, which reads
             every byte of the file once into a buffer of a megabyte; and, on the 8000 x 6000
             24-bit picture, Pillow (open, thumbnail((256, 256)), save), vipsthumbnail -s 256
             and ImageMagick's convert -thumbnail 256x256
  reduced    4000 x 3000 at (2000, 1500) of the 8000 x 6000 picture at reduce=4, the call
             alone timed in a fresh process:
             zoro.read_region; the floor, the box's stored bytes read into an array; Pillow,
             Image.open(p).reduce(4, box)

  python3 bench/shrink.py [--build build/release] [--runs 5] [--pause 2]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PYTHON = "/usr/bin/python3"

PICTURES = {  # name: (file, width, height, depth, whether the peers run on it)
    "24-bit 8000 x 6000": ("picture-24.bmp", 8000, 6000, 24, True),
    "24-bit 20000 x 15000": ("picture-20000x15000-24.bmp", 20000, 15000, 24, False),
    "RLE8 8000 x 6000": ("picture-rle8.bmp", 8000, 6000, 0, False),
    "24-bit top-down 8000 x 6000": ("picture-topdown24.bmp", 8000, 6000, 0, False),
    "32-bit bit fields 8000 x 6000": ("picture-fields32.bmp", 8000, 6000, 0, False),
}

PILLOW_THUMBNAIL = ("import sys\nfrom PIL import Image\nImage.MAX_IMAGE_PIXELS = None\n"
                    "image = Image.open(sys.argv[1])\nimage.thumbnail((256, 256))\n"
                    "image.save(sys.argv[2])\n")

REDUCED = r"""
import resource, sys, time
import numpy
mode, path = sys.argv[1], sys.argv[2]
left, top, width, height = 2000, 1500, 4000, 3000
box = (left, top, left + width, top + height)
# Only the call is timed, its module imported before.
if mode == "zoro":
    import zoro
elif mode == "Pillow":
    from PIL import Image
started = time.perf_counter()
if mode == "zoro":
    array = zoro.read_region(path, box, reduce=4)
elif mode == "floor":
    # The box's stored bytes, bottom row first, read straight into the array.
    array = numpy.empty((height, width, 3), numpy.uint8)
    with open(path, "rb", buffering=0) as f:
        row_bytes = (8000 * 3 + 3) // 4 * 4
        for j in range(height):
            f.seek(54 + (6000 - 1 - top - j) * row_bytes + 3 * left)
            f.readinto(memoryview(array[j]).cast("B"))
else:
    array = numpy.asarray(Image.open(path).reduce(4, box))
elapsed = time.perf_counter() - started
print(elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024, array.shape)
"""


def thumbnail_tools(build, work):
    bmptool = str(build / "bmptool")
    return {
        "bmptool": lambda s: [bmptool, "thumbnail", s, str(work / "bmptool.bmp"), "--size",
                              "256", "--quiet"],
        "floor": lambda s: [str(build / "bench" / "zoro_read_floor"), s],
        "Pillow": lambda s: [PYTHON, "-c", PILLOW_THUMBNAIL, s, str(work / "pillow.bmp")],
        "vipsthumbnail": lambda s: ["vipsthumbnail", s, "-s", "256", "-o",
                                    str(work / "vips.bmp")],
        "ImageMagick": lambda s: ["convert-im6.q16", s, "-thumbnail", "256x256",
                                  str(work / "magick.bmp")],
    }


def timed(command, pause, environment=None):
    """Wall seconds and peak MiB of one process after an idle pause."""
    time.sleep(pause)
    started = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *command], env=environment, check=True,
                          capture_output=True, text=True)
    wall = time.perf_counter() - started
    return {"seconds": wall, "peak_mib": int(done.stderr.strip().split()[-1]) / 1024}


def summary(runs):
    return {"seconds": statistics.median(r["seconds"] for r in runs),
            "peak_mib": max(r["peak_mib"] for r in runs)}


def measure_thumbnails(build, compare, runs, pause):
    results = {}
    with tempfile.TemporaryDirectory() as folder:
        tools = thumbnail_tools(build, Path(folder))
        for picture, (name, *_, peers) in PICTURES.items():
            source = str(compare / name)
            names = list(tools) if peers else ["bmptool", "floor"]
            names = [n for n in names if n in ("bmptool", "floor", "Pillow")
                     or shutil.which(tools[n](source)[0])]
            for tool in names:  # one untimed round
                timed(tools[tool](source), 0)
            taken = {tool: [] for tool in names}
            for _ in range(runs):
                for tool in names:
                    taken[tool].append(timed(tools[tool](source), pause))
            results[picture] = {tool: summary(rs) for tool, rs in taken.items()}
            print(picture, json.dumps(results[picture]), flush=True)
        made = subprocess.run([str(build / "bmptool"), "info", str(Path(folder) / "bmptool.bmp")],
                              capture_output=True, text=True).stdout.splitlines()[0]
        print("bmptool's thumbnail:", made)
    return results


def measure_reduced(build, compare, runs, pause):
    environment = dict(os.environ, PYTHONPATH=str(build / "python"))
    path = str(compare / "picture-24.bmp")
    modes = ["zoro", "floor", "Pillow"]

    def once(mode, wait):
        time.sleep(wait)
        out = subprocess.run([PYTHON, "-c", REDUCED, mode, path], env=environment, check=True,
                             capture_output=True, text=True).stdout.split()
        return {"seconds": float(out[0]), "peak_mib": float(out[1])}

    for mode in modes:
        once(mode, 0)
    taken = {mode: [once(mode, pause) for _ in range(1)] for mode in modes}
    for _ in range(runs - 1):
        for mode in modes:
            taken[mode].append(once(mode, pause))
    return {mode: summary(rs) for mode, rs in taken.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "release")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--pause", type=float, default=2.0)
    args = parser.parse_args()
    build = args.build.resolve()
    compare = build / "compare"
    if not all((compare / name).exists() for name, *_ in PICTURES.values()):
        for size in (("8000", "6000"), ("20000", "15000")):
            subprocess.run([str(build / "bench" / "zoro_make_inputs"), str(compare), *size, "24"],
                           check=True)
    thumbnails = measure_thumbnails(build, compare, args.runs, args.pause)
    reduced = measure_reduced(build, compare, args.runs, args.pause)
    out = ROOT / "bench" / "results" / "shrink.json"
    out.write_text(json.dumps({"thumbnail": thumbnails, "reduced": reduced}, indent=1) + "\n")

    for picture, tools in thumbnails.items():
        ours, floor = tools["bmptool"], tools["floor"]
        line = ("thumbnail of %s to 256: %.1f ms, %.2f x the floor's %.1f ms; peak %.1f MiB"
                % (picture, 1000 * ours["seconds"], ours["seconds"] / floor["seconds"],
                   1000 * floor["seconds"], ours["peak_mib"]))
        peers = {t: r for t, r in tools.items() if t not in ("bmptool", "floor")}
        if peers:
            fastest = min(peers, key=lambda t: peers[t]["seconds"])
            line += "; %.3f x the fastest peer, %s (%.1f ms, %.0f MiB); " % (
                ours["seconds"] / peers[fastest]["seconds"], fastest,
                1000 * peers[fastest]["seconds"], peers[fastest]["peak_mib"])
            line += ", ".join("%s %.1f ms %.0f MiB" % (t, 1000 * r["seconds"], r["peak_mib"])
                              for t, r in peers.items())
        print(line)
    z, f, p = reduced["zoro"], reduced["floor"], reduced["Pillow"]
    print("read_region 4000 x 3000 at reduce=4, in process: %.1f ms, %.2f x the floor's %.1f ms, "
          "%.3f x Pillow's reduce %.1f ms; peaks %.0f, %.0f, %.0f MiB"
          % (1000 * z["seconds"], z["seconds"] / f["seconds"], 1000 * f["seconds"],
             z["seconds"] / p["seconds"], 1000 * p["seconds"], z["peak_mib"], f["peak_mib"],
             p["peak_mib"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
