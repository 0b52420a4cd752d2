#!/usr/bin/env python3
"""Resident memory of the viewer window with a large document open, against the empty window
of the same run, read from /proc/<pid>/statm of the window's processes (the window, WebKit's web
and network processes, the helpers):

- the growth of all of them beyond the empty window, as a multiple of the file's size
  (target <= 4x);
- the window process against its own size in the empty window, once the document is shown and
  the replies have left (target: within 50 MiB).

The document counts as shown once the window's processes have used no CPU for SETTLE seconds.

usage: memory.py VIEWER DOCUMENT [--settle S] [--timeout S]
"""
import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_procs import Viewer, resident_bytes  # noqa: E402

MIB = 1024 * 1024


def settled_size(viewer_path, args, settle, timeout):
    viewer = Viewer(viewer_path, args)
    try:
        started = time.monotonic()
        quiet = 0.0
        while quiet < settle:
            if viewer.proc.poll() is not None:
                raise SystemExit(f"the viewer exited with {viewer.proc.returncode}")
            if time.monotonic() - started > timeout:
                raise SystemExit(f"the window did not settle within {timeout} s")
            busy = sum(viewer.cpu_share(1.0).values())
            quiet = quiet + 1.0 if busy < 0.05 else 0.0
        by_name = {}
        for pid, name in viewer.processes().items():
            by_name[name] = by_name.get(name, 0) + resident_bytes(pid)
        return viewer.resident(), by_name, round(time.monotonic() - started - settle, 1)
    finally:
        viewer.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("viewer")
    parser.add_argument("document")
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--timeout", type=float, default=240.0)
    options = parser.parse_args()
    size = os.path.getsize(options.document)
    empty, _, _ = settled_size(options.viewer, [], options.settle, options.timeout)
    shown, by_name, seconds = settled_size(options.viewer, [options.document], options.settle, options.timeout)
    growth = sum(shown.values()) - sum(empty.values())
    report = {
        "file_mib": round(size / MIB, 1),
        "empty_mib": {k: round(v / MIB, 1) for k, v in empty.items()},
        "shown_mib": {k: round(v / MIB, 1) for k, v in shown.items()},
        "shown_by_process_mib": {k: round(v / MIB, 1) for k, v in by_name.items()},
        "growth_mib": round(growth / MIB, 1),
        "growth_per_file": round(growth / size, 2),
        "window_beyond_empty_mib": round((shown.get("window", 0) - empty.get("window", 0)) / MIB, 1),
        "settled_after_s": seconds,
        "targets": "growth_per_file <= 4, window_beyond_empty_mib <= 50",
    }
    print(json.dumps(report))


if __name__ == "__main__":
    main()
