#!/usr/bin/env python3
"""The CLI floor for a month's archive: N five-line invoices in one ZIP, extracted and then read
with the three calls the interface makes per document (validate_xml, parse_ebelge, extract_xslt),
all through one `telvaro-ebelge-cli serve`, with cores + 1 documents in flight.

usage: archive_floor.py CLI N OUT_DIR [--runs R]
Prints one JSON line with the median of R runs (default 3):
{"documents":N,"extract_ms":…,"calls_ms":…,"total_ms":…,"runs":R,"archive":…}
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def make_archive(count, path):
    with tempfile.TemporaryDirectory() as scratch:
        sample = os.path.join(scratch, "invoice.xml")
        subprocess.run([sys.executable, os.path.join(HERE, "gen_invoice.py"), "5", sample], check=True)
        with open(sample, encoding="utf-8") as f:
            text = f.read()
    with zipfile.ZipFile(path + ".tmp", "w", compression=zipfile.ZIP_DEFLATED) as z:
        for i in range(count):
            doc = re.sub(r"<cbc:ID>GEN\d+</cbc:ID>", f"<cbc:ID>ARS{i:013d}</cbc:ID>", text, count=1)
            doc = re.sub(r"<cbc:UUID>[^<]*</cbc:UUID>", f"<cbc:UUID>00000000-0000-4000-8000-{i:012d}</cbc:UUID>", doc, count=1)
            z.writestr(f"fatura-{i:04d}.xml", doc)
    os.replace(path + ".tmp", path)


class Serve:
    def __init__(self, cli, env):
        self.proc = subprocess.Popen([cli, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        self.next_id = 0

    def send(self, cmd, args):
        self.next_id += 1
        line = json.dumps({"id": self.next_id, "cmd": cmd, "args": args}) + "\n"
        self.proc.stdin.write(line.encode())
        self.proc.stdin.flush()
        return self.next_id

    def reply(self):
        return json.loads(self.proc.stdout.readline())

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def one_run(cli, archive, env):
    serve = Serve(cli, env)
    start = time.perf_counter()
    serve.send("extract_from_zip", {"filePath": archive})
    extracted = serve.reply()
    assert extracted["ok"], extracted
    paths = extracted["value"]
    extract_done = time.perf_counter()

    window = (os.cpu_count() or 1) + 1
    pending = {}  # request id -> document index
    left = [0] * len(paths)  # calls still unanswered per document
    next_doc = 0
    in_flight = 0
    failed = 0
    while next_doc < len(paths) or in_flight:
        while next_doc < len(paths) and in_flight < window:
            for cmd in ("validate_xml", "parse_ebelge", "extract_xslt"):
                pending[serve.send(cmd, {"filePath": paths[next_doc]})] = next_doc
            left[next_doc] = 3
            in_flight += 1
            next_doc += 1
        r = serve.reply()
        failed += 0 if r["ok"] else 1
        doc = pending.pop(r["id"])
        left[doc] -= 1
        if left[doc] == 0:
            in_flight -= 1
    end = time.perf_counter()
    serve.close()
    assert failed == 0, f"{failed} calls failed"
    return len(paths), (extract_done - start) * 1000, (end - extract_done) * 1000


def main():
    args = sys.argv[1:]
    runs = 3
    if "--runs" in args:
        at = args.index("--runs")
        runs = int(args[at + 1])
        del args[at:at + 2]
    cli, count, out_dir = args[0], int(args[1]), args[2]
    os.makedirs(out_dir, exist_ok=True)
    archive = os.path.abspath(os.path.join(out_dir, f"archive-floor-{count}.zip"))
    if not os.path.exists(archive):
        make_archive(count, archive)
    env = dict(os.environ)
    results = []
    for _ in range(runs):
        with tempfile.TemporaryDirectory(prefix="ebelge-floor-") as extract_dir:
            os.chmod(extract_dir, 0o700)
            env["TELVARO_EBELGE_EXTRACT_DIR"] = extract_dir
            results.append(one_run(cli, archive, env))
    documents = results[0][0]
    extract_ms = statistics.median(r[1] for r in results)
    calls_ms = statistics.median(r[2] for r in results)
    total_ms = statistics.median(r[1] + r[2] for r in results)
    print(json.dumps({"documents": documents, "extract_ms": round(extract_ms), "calls_ms": round(calls_ms),
                      "total_ms": round(total_ms), "runs": runs, "archive": archive}, separators=(",", ":")))


if __name__ == "__main__":
    main()
