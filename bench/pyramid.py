#!/usr/bin/python3
"""Pyramids, cold, against their floor and vips dzsave.

Every figure is a fresh process after an idle pause, its output folder removed beforehand
(not timed); peaks are /usr/bin/time's on the measured process itself.

  8000 x 6000, 24 bits, DeepZoom, tiles of 254 overlapping by 1:
      bmptool pyramid --format bmp against zoro_pyramid_floor (the source read once, every
      tile of every level written from one cached block); --format jpeg (quality 75) against
      vips dzsave --suffix .jpeg; --format png against vips dzsave --suffix .png
  20000 x 15000, JPEG: bmptool pyramid beside vips dzsave
  level 0 alone: bmptool tile --size 512 against zoro_tile_floor and its --band floor

Where the outputs go matters. Here ext4 has no journal, so each new inode is chosen past
those freed in the last seconds, and removing the last run's tiles just before a run made
its thousand files cost up to 0.6 s of system time more; so outputs are moved aside and
removed at the end. --work names the outputs' folder, tmpfs (/dev/shm) to leave the file
system out.

  python3 bench/pyramid.py [--build build/release] [--runs 3] [--pause 2] [--work DIR]
"""
import argparse
import json
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def timed(command, pause, work):
    # The last run's output is moved aside, not removed, until the end: freeing its inodes
    # would slow the next run's (see above).
    kept = work.parent / "kept"
    kept.mkdir(exist_ok=True)
    for old in work.iterdir():
        old.rename(kept / ("%d-%s" % (len(list(kept.iterdir())), old.name)))
    time.sleep(pause)
    started = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *command], capture_output=True,
                          text=True)
    if done.returncode != 0:  # vips through ImageMagick refuses the largest picture
        return {"seconds": float("nan"), "peak_mib": float("nan"),
                "failed": done.stderr.strip().splitlines()[0]}
    return {"seconds": time.perf_counter() - started,
            "peak_mib": int(done.stderr.strip().split()[-1]) / 1024}


def measure(tools, runs, pause, work):
    taken = {name: [] for name in tools}
    for _ in range(runs):
        for name, command in tools.items():
            taken[name].append(timed(command, pause, work))
    return {name: {"seconds": statistics.median(r["seconds"] for r in rs),
                   "peak_mib": max(r["peak_mib"] for r in rs),
                   **({"failed": rs[0]["failed"]} if "failed" in rs[0] else {})}
            for name, rs in taken.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "release")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pause", type=float, default=2.0)
    parser.add_argument("--work", type=Path, help="the outputs' folder (default: the build's)")
    args = parser.parse_args()
    build = args.build.resolve()
    bmptool, bench = str(build / "bmptool"), build / "bench"
    picture = str(build / "compare" / "picture-24.bmp")
    large = str(build / "compare" / "picture-20000x15000-24.bmp")
    results = {}
    with tempfile.TemporaryDirectory(dir=args.work or build) as folder:
        work = Path(folder) / "out"
        work.mkdir()
        out = str(work / "p")

        def ours(source, fmt):
            return [bmptool, "pyramid", source, out, "--format", fmt, "--quiet"]

        def vips(source, suffix):
            return ["vips", "dzsave", source, out, "--tile-size", "254", "--overlap", "1",
                    "--suffix", suffix]

        results["8000 x 6000"] = measure({
            "bmptool bmp": ours(picture, "bmp"),
            "floor": [str(bench / "zoro_pyramid_floor"), picture, out, "8000", "6000", "254",
                      "1"],
            "bmptool jpeg": ours(picture, "jpeg"),
            "vips jpeg": vips(picture, ".jpeg"),
            "bmptool png": ours(picture, "png"),
            "vips png": vips(picture, ".png"),
        }, args.runs, args.pause, work)
        print(json.dumps(results["8000 x 6000"]), flush=True)
        results["20000 x 15000"] = measure({
            "bmptool jpeg": ours(large, "jpeg"),
            "vips jpeg": vips(large, ".jpeg"),
        }, 1, args.pause, work)
        print(json.dumps(results["20000 x 15000"]), flush=True)
        results["level 0"] = measure({
            "bmptool tile": [bmptool, "tile", picture, out, "--size", "512", "--quiet"],
            "floor": [str(bench / "zoro_tile_floor"), picture, out, "8000", "6000", "512"],
            "band floor": [str(bench / "zoro_tile_floor"), picture, out, "8000", "6000", "512",
                           "--band"],
        }, args.runs, args.pause, work)
    results["work"] = "tmpfs" if args.work and str(args.work).startswith("/dev/shm") else "disk"
    name = "pyramid.json" if results["work"] == "disk" else "pyramid-tmpfs.json"
    (ROOT / "bench" / "results" / name).write_text(json.dumps(results, indent=1) + "\n")

    r = results["8000 x 6000"]
    s = {name: v["seconds"] for name, v in r.items()}
    print("pyramid 8000 x 6000: bmp %.2f s = %.2f x the floor's %.2f s; jpeg %.2f s = %.2f x "
          "vips' %.2f s; png %.2f s = %.2f x vips' %.2f s; peaks %s MiB"
          % (s["bmptool bmp"], s["bmptool bmp"] / s["floor"], s["floor"], s["bmptool jpeg"],
             s["bmptool jpeg"] / s["vips jpeg"], s["vips jpeg"], s["bmptool png"],
             s["bmptool png"] / s["vips png"], s["vips png"],
             ", ".join("%s %.0f" % (n, v["peak_mib"]) for n, v in r.items())))
    r = results["20000 x 15000"]
    print("pyramid 20000 x 15000 jpeg: %.1f s, peak %.0f MiB; vips %.1f s, peak %.0f MiB %s"
          % (r["bmptool jpeg"]["seconds"], r["bmptool jpeg"]["peak_mib"],
             r["vips jpeg"]["seconds"], r["vips jpeg"]["peak_mib"],
             r["vips jpeg"].get("failed", "")))
    r = results["level 0"]
    print("tile 512: %.3f s = %.2f x the floor's %.3f s, %.2f x the band floor's %.3f s"
          % (r["bmptool tile"]["seconds"], r["bmptool tile"]["seconds"] / r["floor"]["seconds"],
             r["floor"]["seconds"], r["bmptool tile"]["seconds"] / r["band floor"]["seconds"],
             r["band floor"]["seconds"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
