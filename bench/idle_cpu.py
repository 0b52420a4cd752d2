#!/usr/bin/env python3
"""Idle CPU of the viewer window: the empty window (the showcase carousel running) and the window
with one document open, each left alone for SECONDS after it settled, read from /proc/<pid>/stat
of the window's processes. The reference, from the same run, is the same window with motion
switched off (GTK's gtk-enable-animations=0, which the page sees as prefers-reduced-motion): the
floor of a window that draws nothing.

usage: idle_cpu.py VIEWER DOCUMENT [--seconds S] [--settle S]
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_procs import Viewer  # noqa: E402

STILL = {"gtk-3.0/settings.ini": "[Settings]\ngtk-enable-animations=0\n"}
TARGETS = {"empty": 15.0, "document": 2.0}


def measure(viewer_path, args, seconds, settle, still):
    viewer = Viewer(viewer_path, args, extra_config=STILL if still else None)
    try:
        import time
        time.sleep(settle)
        if viewer.proc.poll() is not None:
            raise SystemExit(f"the viewer exited with {viewer.proc.returncode}")
        shares = viewer.cpu_share(seconds)
    finally:
        viewer.stop()
    return {role: round(share * 100, 2) for role, share in shares.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("viewer")
    parser.add_argument("document")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--settle", type=float, default=15)
    options = parser.parse_args()
    rows = []
    for name, args in (("empty", []), ("document", [options.document])):
        ours = measure(options.viewer, args, options.seconds, options.settle, still=False)
        floor = measure(options.viewer, args, options.seconds, options.settle, still=True)
        rows.append((name, ours, floor))
    print(f"idle CPU over {options.seconds:.0f} s, % of one core (window + web + network processes)")
    print(f"{'':10} {'ours':>8} {'motion off':>11} {'target':>8}   ours by process")
    for name, ours, floor in rows:
        total, floor_total = sum(ours.values()), sum(floor.values())
        parts = ", ".join(f"{role} {share:.1f}" for role, share in sorted(ours.items()))
        verdict = "ok" if total <= TARGETS[name] else "OVER"
        print(f"{name:10} {total:8.1f} {floor_total:11.1f} {TARGETS[name]:8.1f}   {parts}  {verdict}")
    print(json.dumps({name: {"ours": ours, "motion_off": floor} for name, ours, floor in rows}))


if __name__ == "__main__":
    main()
