#!/usr/bin/env python3
"""Times two commands as whole processes, in turn (A B A B ...), after one
warm-up run of each, and prints one line of key=value pairs: the median wall
time and peak resident memory of each, and the median of the pair-by-pair
ratios A/B, which holds up when the machine's speed drifts during the run.

    compare.py [--runs N] [--name NAME] [--expect TEXT] -- A [ARG...] [--vs B [ARG...]]

Without --vs only A is timed.

With --expect, a run whose standard output lacks TEXT is reported as failed
(the benchmark's figures would be meaningless)."""
import argparse
import os
import statistics
import subprocess
import sys
import time


def run_once(command, expect):
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    output = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    ok = expect is None or expect.encode() in output
    return wall * 1000.0, usage.ru_maxrss, ok


def main():
    argv = sys.argv[1:]
    if "--" not in argv:
        sys.exit(__doc__)
    split = argv.index("--")
    options = argparse.ArgumentParser()
    options.add_argument("--runs", type=int, default=9)
    options.add_argument("--name", default="compare")
    options.add_argument("--expect")
    args = options.parse_args(argv[:split])
    rest = argv[split + 1:]
    if "--vs" in rest:
        vs = rest.index("--vs")
        a, b = rest[:vs], rest[vs + 1:]
    else:
        a, b = rest, None

    run_once(a, None)
    if b:
        run_once(b, None)
    walls_a, walls_b, rss_a, rss_b, ratios = [], [], [], [], []
    failed = 0
    for _ in range(args.runs):
        wall_a, peak_a, ok_a = run_once(a, args.expect)
        if not b:
            if ok_a:
                walls_a.append(wall_a)
                rss_a.append(peak_a)
            else:
                failed += 1
            continue
        wall_b, peak_b, ok_b = run_once(b, args.expect)
        if not (ok_a and ok_b):
            failed += 1
            continue
        walls_a.append(wall_a)
        walls_b.append(wall_b)
        rss_a.append(peak_a)
        rss_b.append(peak_b)
        ratios.append(wall_a / wall_b)
    if not b:
        if not walls_a:
            print(f"name={args.name} failed={failed}")
            return 1
        print(f"name={args.name} runs={len(walls_a)} failed={failed} "
              f"a_ms={statistics.median(walls_a):.1f} a_min_ms={min(walls_a):.1f} a_max_ms={max(walls_a):.1f} "
              f"a_rss_kib={int(statistics.median(rss_a))}")
        return 0
    if not ratios:
        print(f"name={args.name} failed={failed}")
        return 1
    print(f"name={args.name} runs={len(ratios)} failed={failed} "
          f"a_ms={statistics.median(walls_a):.1f} b_ms={statistics.median(walls_b):.1f} "
          f"ratio={statistics.median(ratios):.2f} ratio_min={min(ratios):.2f} ratio_max={max(ratios):.2f} "
          f"a_rss_kib={int(statistics.median(rss_a))} b_rss_kib={int(statistics.median(rss_b))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
