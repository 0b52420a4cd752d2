#!/usr/bin/env python3
"""Idle CPU of the viewer window, read from /proc/<pid>/stat of the window's processes (the
window, WebKit's web and network processes, the helpers) over SECONDS:

- the empty window, its showcase carousel running (target <= 15 % of one core): the SECONDS after
  it settled, and every SECONDS window of a longer span (--span, two turns of the carousel) read
  second by second, the window kept awake, so that a window falling on any point of the
  carousel's cycle is seen: the worst and the median of them;
- one document open, its loops running (the first SECONDS after it settled), then the same
  window idle: after a minute without input its loops rest (target <= 2 %).

The reference, from the same run, is the same window with motion switched off (GTK's
gtk-enable-animations=0, which the page sees as prefers-reduced-motion): the floor of a window
that draws nothing.

usage: idle_cpu.py VIEWER DOCUMENT [--seconds S] [--settle S] [--idle-after S] [--span S]
"""
import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_procs import Viewer  # noqa: E402

STILL = {"gtk-3.0/settings.ini": "[Settings]\ngtk-enable-animations=0\n"}


def percent(shares):
    return {role: round(share * 100, 2) for role, share in shares.items()}


def measure(viewer_path, args, options, still, windows):
    """CPU shares over each window of `windows`: (label, start second after launch)."""
    viewer = Viewer(viewer_path, args, extra_config=STILL if still else None)
    started = time.monotonic()
    found = {}
    try:
        for label, at in windows:
            time.sleep(max(0.0, at - (time.monotonic() - started)))
            if viewer.proc.poll() is not None:
                raise SystemExit(f"the viewer exited with {viewer.proc.returncode}")
            found[label] = percent(viewer.cpu_share(options.seconds))
    finally:
        viewer.stop()
    return found


def windows_over_span(viewer_path, options, still):
    """Worst and median CPU share of every `seconds` window within `span` seconds, per second."""
    viewer = Viewer(viewer_path, [], extra_config=STILL if still else None)
    try:
        time.sleep(options.settle)
        viewer.keep_awake()
        series = viewer.cpu_series(options.span, lambda i: viewer.keep_awake() if i % 20 == 19 else None)
    finally:
        viewer.stop()
    width = int(options.seconds)
    shares = sorted(sum(series[i:i + width]) / width * 100 for i in range(len(series) - width + 1))
    return {"worst": round(shares[-1], 2), "median": round(shares[len(shares) // 2], 2),
            "best": round(shares[0], 2), "windows": len(shares)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("viewer")
    parser.add_argument("document")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--settle", type=float, default=15)
    parser.add_argument("--idle-after", type=float, default=60, help="the window's idle minute")
    parser.add_argument("--span", type=float, default=80, help="the empty window's span read second by second (0: none)")
    options = parser.parse_args()
    idle_at = options.idle_after + 10
    ours = {}
    ours.update(measure(options.viewer, [], options, False, [("empty window, carousel running", options.settle)]))
    ours.update(measure(options.viewer, [options.document], options, False,
                        [("one document, loops running", options.settle), ("one document, idle", idle_at)]))
    floor = {}
    floor.update(measure(options.viewer, [], options, True, [("empty window, carousel running", options.settle)]))
    floor.update(measure(options.viewer, [options.document], options, True,
                         [("one document, loops running", options.settle), ("one document, idle", idle_at)]))
    targets = {"empty window, carousel running": 15.0, "one document, idle": 2.0}
    print(f"idle CPU over {options.seconds:.0f} s, % of one core (all of the window's processes)")
    print(f"{'':32} {'ours':>6} {'motion off':>11} {'target':>7}   ours by process")
    for label, shares in ours.items():
        total = sum(shares.values())
        target = targets.get(label)
        verdict = "" if target is None else ("ok" if total <= target else "OVER")
        parts = ", ".join(f"{role} {share:.1f}" for role, share in sorted(shares.items()))
        target_text = f"{target:7.1f}" if target is not None else f"{'-':>7}"
        print(f"{label:32} {total:6.1f} {sum(floor[label].values()):11.1f} {target_text}   {parts}  {verdict}")
    spans = {}
    if options.span >= options.seconds:
        spans = {"ours": windows_over_span(options.viewer, options, False),
                 "motion_off": windows_over_span(options.viewer, options, True)}
        ours_span, floor_span = spans["ours"], spans["motion_off"]
        verdict = "ok" if ours_span["worst"] <= targets["empty window, carousel running"] else "OVER"
        print(f"empty window, every {options.seconds:.0f} s window of {options.span:.0f} s ({ours_span['windows']}):")
        for key in ("worst", "median"):
            print(f"{'  ' + key:32} {ours_span[key]:6.1f} {floor_span[key]:11.1f} {15.0:7.1f}"
                  + (f"   {verdict}" if key == "worst" else ""))
    print(json.dumps({"ours": ours, "motion_off": floor, "empty_window_span": spans}))


if __name__ == "__main__":
    main()
