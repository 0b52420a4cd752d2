#!/usr/bin/env python3
"""The accountant's list of a month's archive against reading it: `telvaro-ebelge-cli list --xlsx`
(both sheets, with --own) of N five-line invoices in one ZIP, and in the same run the reference,
`telvaro-ebelge-cli unzip` of the same archive then `telvaro-ebelge-cli parse` of every file it gave.

usage: list_xlsx.py CLI N OUT_DIR [--runs R]
Prints one JSON line with the medians of R runs (default 3), runs alternating:
{"documents":N,"list_ms":…,"unzip_ms":…,"parse_ms":…,"reference_ms":…,"ratio":…,"runs":R,"archive":…}
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from archive_floor import make_archive  # noqa: E402

OWN = "1234567890"  # the generated invoices' supplier: every row is "Giden"


def timed(args, **kwargs):
    start = time.perf_counter()
    result = subprocess.run(args, check=True, **kwargs)
    return (time.perf_counter() - start) * 1000, result


def main():
    cli, count, out_dir = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 3
    os.makedirs(out_dir, exist_ok=True)
    archive = os.path.join(out_dir, f"archive-floor-{count}.zip")
    if not os.path.exists(archive):
        make_archive(count, archive)
    lists, unzips, parses = [], [], []
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, TMPDIR=scratch)
        for run in range(runs):
            workbook = os.path.join(scratch, f"list-{run}.xlsx")
            ms, _ = timed([cli, "list", "--own", OWN, "--xlsx", workbook, archive], env=env,
                          stdout=subprocess.DEVNULL)
            lists.append(ms)
            if os.path.getsize(workbook) < 1000:
                raise SystemExit("the workbook is empty")
            ms, unzipped = timed([cli, "unzip", archive], env=env, stdout=subprocess.PIPE, text=True)
            unzips.append(ms)
            paths = [p for p in unzipped.stdout.splitlines() if p.strip()]
            if len(paths) != count:
                raise SystemExit(f"unzip gave {len(paths)} files, expected {count}")
            ms, _ = timed([cli, "parse", *paths], env=env, stdout=subprocess.DEVNULL)
            parses.append(ms)
    reference = [u + p for u, p in zip(unzips, parses)]
    list_ms = statistics.median(lists)
    reference_ms = statistics.median(reference)
    print(json.dumps({
        "documents": count, "list_ms": round(list_ms), "unzip_ms": round(statistics.median(unzips)),
        "parse_ms": round(statistics.median(parses)), "reference_ms": round(reference_ms),
        "ratio": round(list_ms / reference_ms, 2), "runs": runs, "archive": archive,
    }))


if __name__ == "__main__":
    main()
