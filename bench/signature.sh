#!/usr/bin/env bash
# verify_signature against `xmlsec1 --verify` on the same files, measured in one run: the signed
# 182-line corpus invoice and a 10,000-line invoice signed here with a test CA. Each program runs as
# its own process, as a user would run it; median wall and CPU time of RUNS runs, and their ratio.
# usage: bench/signature.sh [RUNS]   (default 9)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/bench/out/signature"
runs="${1:-9}"
mkdir -p "$out"
[ -x "$root/build/telvaro-ebelge-cli" ] || "$root/scripts/build.sh"
[ -f "$out/invoice-10000.xml" ] || python3 "$root/bench/gen_invoice.py" 10000 "$out/invoice-10000.xml"
[ -f "$out/signed-10000.xml" ] ||
  python3 "$root/tests/fixtures/make_signed.py" "$out" "$out/invoice-10000.xml" signed-10000.xml now
corpus="${TELVARO_EBELGE_CORPUS:-$root/../shared/corpus}"
files=()
signed182="$corpus/invoice-ticari-satis-182lines-xslt-signed-ZEA2025000009360.xml"
if [ -f "$signed182" ]; then files+=("$signed182"); else echo "no corpus at $corpus: the 182-line invoice is left out"; fi
files+=("$out/signed-10000.xml")
python3 - "$root/build/telvaro-ebelge-cli" "$runs" "${files[@]}" <<'PY'
import json, os, resource, statistics, subprocess, sys, time

cli, runs, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def measure(argv, check):
    walls, cpus = [], []
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        done = subprocess.run(argv, capture_output=True, text=True)
        walls.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
        check(done)
    return statistics.median(walls), statistics.median(cpus)

def ours_ok(done):
    assert done.returncode == 0 and json.loads(done.stdout)["status"] == "valid", done.stdout[:300]

def xmlsec_ok(done):
    assert done.returncode == 0 and "OK" in done.stderr, done.stderr[-300:]

print(f"{'file':44} {'MB':>6} {'ours ms':>9} {'xmlsec1 ms':>11} {'wall ratio':>10} {'cpu ours':>9} {'cpu xmlsec1':>11} {'cpu ratio':>9}")
for f in files:
    ours = measure([cli, "invoke", "verify_signature", json.dumps({"filePath": f})], ours_ok)
    ref = measure(["xmlsec1", "--verify", "--insecure", "--id-attr:Id",
                   "http://uri.etsi.org/01903/v1.3.2#:SignedProperties", f], xmlsec_ok)
    mb = os.path.getsize(f) / 1e6
    print(f"{os.path.basename(f)[-44:]:44} {mb:6.2f} {ours[0]*1e3:9.1f} {ref[0]*1e3:11.1f} {ours[0]/ref[0]:10.2f}"
          f" {ours[1]*1e3:9.1f} {ref[1]*1e3:11.1f} {ours[1]/ref[1]:9.2f}")
print("target: ratio <= 1.00 (no slower than xmlsec1). ours also builds the signer's chain and the JSON record;")
print("xmlsec1 runs with --insecure (no chain) and reads the key from the same embedded certificate.")
PY
