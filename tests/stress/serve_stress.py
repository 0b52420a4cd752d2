#!/usr/bin/env python3
"""Sends many overlapping calls of every command to `telvaro-ebelge-cli serve` and checks each reply.

usage: serve_stress.py CLI DOCUMENTS_DIR WORK_DIR [CALLS]
DOCUMENTS_DIR is any folder of .xml documents: the test fixtures, or the real corpus.
All requests are written before any reply is read, so the calls overlap on the executor;
several go to the same archive at once. Exits non-zero on a missing, duplicated or wrong reply.
"""
import json
import os
import subprocess
import sys
import threading
import zipfile

KINDS = ("Invoice", "DespatchAdvice", "CreditNote", "ReceiptAdvice", "ApplicationResponse")

def main():
    cli, documents, work = sys.argv[1], sys.argv[2], sys.argv[3]
    calls = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    os.makedirs(work, exist_ok=True)
    docs = sorted(os.path.join(documents, f) for f in os.listdir(documents) if f.endswith(".xml"))
    archived = len(docs[:6])
    archive = os.path.join(work, "stress.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for d in docs[:6]:
            z.write(d, "faturalar/" + os.path.basename(d))
    empty = os.path.join(work, "empty.xml")
    open(empty, "wb").close()
    # Enough lines for the checks to share them with a second thread.
    large = os.path.join(work, "lines-1200.xml")
    gen = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "gen_invoice.py")
    subprocess.run([sys.executable, gen, "1200", large], check=True, stdout=subprocess.DEVNULL)

    plan = []  # (request, check)
    commands = ["validate_xml", "parse_ebelge", "extract_xslt"]
    for i in range(calls):
        kind = i % 5
        if kind == 4:
            req = {"cmd": "extract_from_zip", "args": {"filePath": archive}}
            check = lambda r: r["ok"] and len(r["value"]) == archived
        elif i % 50 == 1:
            req = {"cmd": "read_document", "args": {"filePath": large}}
            check = lambda r: r["ok"] and r["value"]["checks"]["status"] in ("ok", "warnings", "errors")
        elif i % 50 == 2:
            req = {"cmd": "read_document", "args": {"filePath": large, "checks": "later"}}
            check = lambda r: r["ok"] and r["value"]["checks"] is None and r["value"]["document"] is not None
        elif i % 50 == 3:
            req = {"cmd": "check_document", "args": {"filePath": large}}
            check = lambda r: r["ok"] and r["value"]["status"] in ("ok", "warnings", "errors")
        elif i % 97 == 0:
            req = {"cmd": "parse_ebelge", "args": {"filePath": empty}}
            check = lambda r: (not r["ok"]) and r["value"] == "[EMPTY_FILE] File is empty"
        else:
            doc = docs[i % len(docs)]
            cmd = commands[kind % 3]
            req = {"cmd": cmd, "args": {"filePath": doc}}
            if cmd == "validate_xml":
                check = lambda r: r["ok"] and isinstance(r["value"], dict) and "is_valid" in r["value"]
            elif cmd == "parse_ebelge":
                check = lambda r: r["ok"] and r["value"]["document_type"] in KINDS
            else:
                check = lambda r: r["ok"] and (r["value"] is None or "xslt_content" in r["value"])
        req["id"] = i
        plan.append((req, check))

    env = dict(os.environ, TELVARO_EBELGE_EXTRACT_DIR=os.path.join(work, "extracted"))
    proc = subprocess.Popen([cli, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)

    def feed():
        for req, _ in plan:
            proc.stdin.write((json.dumps(req) + "\n").encode())
        proc.stdin.close()

    writer = threading.Thread(target=feed)
    writer.start()
    replies = {}
    for line in proc.stdout:
        r = json.loads(line)
        if r["id"] in replies:
            sys.exit(f"duplicate reply for id {r['id']}")
        replies[r["id"]] = r
    writer.join()
    code = proc.wait()
    if code != 0:
        sys.exit(f"serve exited with {code}")
    bad = [req["id"] for req, check in plan if req["id"] not in replies or not check(replies[req["id"]])]
    if bad:
        sys.exit(f"{len(bad)} wrong or missing replies, first ids {bad[:5]}: "
                 f"{[replies.get(b) and str(replies[b])[:200] for b in bad[:2]]}")
    print(f"serve stress: {len(plan)} overlapping calls answered correctly")


if __name__ == "__main__":
    main()
