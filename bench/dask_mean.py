#!/usr/bin/python3
"""The mean of the 20000 x 15000 24-bit picture (900 MB), cold: zoro.dask on a LocalCluster
of one and of two worker processes (chunks of 4096 x 4096), against Pillow's load and
NumPy's mean of the whole array. Each figure is a fresh process after an idle pause;
peaks are /usr/bin/time's of that process (which covers the workers it waits for), and
for Dask also the largest of the workers' own peaks (getrusage in each once the mean is
computed).

  python3 bench/dask_mean.py [--build build/release] [--runs 3] [--pause 2]
"""
import argparse
import json
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

DASK = """
import resource, sys, distributed, numpy, zoro.dask
def peak_kib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
if __name__ == "__main__":
    with distributed.LocalCluster(n_workers=int(sys.argv[2]), threads_per_worker=1,
                                  processes=True, dashboard_address=None) as cluster, \\
            distributed.Client(cluster) as client:
        mean = zoro.dask.read(sys.argv[1], chunks=(4096, 4096)).mean(dtype=numpy.float64).compute()
        print(max(client.run(peak_kib).values()), mean)
"""
PILLOW = """
import sys, numpy
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
print(numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).mean(dtype=numpy.float64))
"""


def timed(command, pause, env):
    time.sleep(pause)
    started = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *command], capture_output=True,
                          text=True, env=env, check=True)
    said = done.stdout.split()
    worker_mib = int(said[-2]) / 1024 if len(said) > 1 else None
    return (time.perf_counter() - started, int(done.stderr.strip().split()[-1]) / 1024,
            float(said[-1]), worker_mib)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "release")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pause", type=float, default=2.0)
    args = parser.parse_args()
    build = args.build.resolve()
    picture = str(build / "compare" / "picture-20000x15000-24.bmp")
    env = {"PYTHONPATH": str(build / "python"), "PATH": "/usr/bin:/bin"}
    python = "/usr/bin/python3"
    tools = {"zoro.dask, 1 worker": [python, "-c", DASK, picture, "1"],
             "zoro.dask, 2 workers": [python, "-c", DASK, picture, "2"],
             "Pillow load + NumPy mean": [python, "-c", PILLOW, picture]}
    taken = {name: [] for name in tools}
    for _ in range(args.runs):
        for name, command in tools.items():
            taken[name].append(timed(command, args.pause, env))
    results = {name: {"seconds": statistics.median(r[0] for r in runs),
                      "peak_mib": max(r[1] for r in runs), "mean": runs[0][2],
                      "worker_peak_mib": runs[0][3] and max(r[3] for r in runs)}
               for name, runs in taken.items()}
    (ROOT / "bench" / "results" / "dask_mean.json").write_text(json.dumps(results, indent=1) + "\n")
    for name, r in results.items():
        worker = ("  workers %4.0f MiB" % r["worker_peak_mib"]) if r["worker_peak_mib"] else ""
        print("%-26s %6.2f s  %6.0f MiB%s  mean %.6f" % (name, r["seconds"], r["peak_mib"], worker,
                                                         r["mean"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
