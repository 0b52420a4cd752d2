#!/usr/bin/env python3
"""The hand-off: with a first window running, a second `telvaro-ebelge FILE` from start to exit,
median of RUNS. Beside it, in the same run: the CLI's `--version` (a program that loads the
host's libraries and does nothing) and the window program started directly as the second copy
(GTK and WebKit loaded before it asks whether a copy runs: the road before the launcher).

usage: handoff.py BUILD_DIR FILE [--runs N] [--settle S]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_procs import Viewer  # noqa: E402

TARGET_MS = 30.0


def timed_runs(command, env, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        times.append((time.perf_counter() - start) * 1000)
        if done.returncode != 0:
            raise SystemExit(f"{command[0]} exited with {done.returncode}: {done.stderr.decode()[-500:]}")
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("file")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=12)
    options = parser.parse_args()
    launcher = os.path.join(options.build, "telvaro-ebelge")
    window = os.path.join(options.build, "telvaro-ebelge-window")
    cli = os.path.join(options.build, "telvaro-ebelge-cli")
    first = Viewer(launcher)
    try:
        socket = os.path.join(first.env["XDG_RUNTIME_DIR"], "telvaro-ebelge", "com.telvaro.ebelge.sock")
        time.sleep(options.settle)
        if first.proc.poll() is not None or not os.path.exists(socket):
            raise SystemExit("the first window did not start")
        ours = timed_runs([launcher, options.file], first.env, options.runs)
        version = timed_runs([cli, "--version"], first.env, options.runs)
        direct = timed_runs([window, options.file], first.env, options.runs) if os.path.exists(window) else []
        alive = first.proc.poll() is None
    finally:
        first.stop()
    if not alive:
        raise SystemExit("the first window ended during the hand-offs")
    med = statistics.median
    print(f"second copy hand-off, median of {options.runs} (ms), the first window running")
    print(f"  telvaro-ebelge FILE (launcher)           {med(ours):7.1f}   target <= {TARGET_MS:.0f}  {'ok' if med(ours) <= TARGET_MS else 'OVER'}")
    print(f"  telvaro-ebelge-cli --version (reference) {med(version):7.1f}")
    if direct:
        print(f"  telvaro-ebelge-window FILE (GUI first)   {med(direct):7.1f}")
    print(f"  launcher runs: {', '.join(f'{t:.1f}' for t in ours)}")


if __name__ == "__main__":
    main()
