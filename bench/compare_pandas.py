#!/usr/bin/env python3
"""Load of the benchmark's CSV file: Tallyscope's reader against pandas.read_csv.

Runs the benchmark program's "load" case and pandas.read_csv (C engine,
float32) on the same file, one after the other, and prints the ratio.

    bench/compare_pandas.py build/bench/tallyscope_bench [file.csv]

The file is made by the benchmark program when it does not exist yet.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy
import pandas


def tallyscope_seconds(bench, path):
    env = dict(os.environ, TALLYSCOPE_BENCH_CSV=path, QT_QPA_PLATFORM="offscreen")
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run([bench, "--benchmark_filter=^load/", f"--benchmark_out={report.name}",
                        "--benchmark_out_format=json"], env=env, check=True, capture_output=True)
        run = json.load(open(report.name))["benchmarks"][0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    return run["real_time"] * scale


def pandas_seconds(path, repetitions=3):
    best = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        frame = pandas.read_csv(path, header=None, names=["x", "y"], dtype=numpy.float32, engine="c")
        best = min(best, time.perf_counter() - start)
        assert len(frame) > 0
    return best


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch:
        path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(scratch, "points.csv")
        ours = tallyscope_seconds(bench, path)
        theirs = pandas_seconds(path)
    print(f"tallyscope load       {ours * 1000:8.1f} ms")
    print(f"pandas.read_csv       {theirs * 1000:8.1f} ms")
    print(f"pandas / tallyscope   {theirs / ours:8.2f}   (goal >= 3)")


if __name__ == "__main__":
    main()
