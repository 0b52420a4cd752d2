#!/usr/bin/env bash
# A 100-document archive to PDFs in one run: `telvaro-ebelge-cli pdf ARCHIVE -o DIR` against the pair a
# user would script, `xsltproc` then `chromium --headless --print-to-pdf`, on each document one after
# another (the stylesheets taken out beforehand, outside the time). The documents are the corpus pages
# with a stylesheet (TELVARO_EBELGE_CORPUS, else ../shared/corpus), repeated; the fixtures without it.
# Both sides write the issuer's page; ours also settles the pages whose scripts draw (QR codes).
# Then the files' sizes, each distinct page once: ours, the engine's file as it printed it (fonts
# whole: TELVARO_EBELGE_PDF_WHOLE_FONTS=1) and Chromium's, with ours over Chromium's.
# usage: bench/pdf.sh [N]   (default 100; N = the number of pages with a stylesheet, 15 in the
# corpus, sizes them all once and keeps the run short)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
count="${1:-100}"
out="$root/bench/out/pdf"
cli="$root/build/telvaro-ebelge-cli"
[ -x "$cli" ] && [ -x "$root/build/telvaro-ebelge" ] || "$root/scripts/build.sh"
chromium="$(command -v chromium || command -v chromium-browser || true)"
[ -n "$chromium" ] || { echo "chromium is not installed: no reference to measure against"; exit 1; }
rm -rf "$out"
mkdir -p "$out/docs" "$out/ours" "$out/pair"
corpus="${TELVARO_EBELGE_CORPUS:-$root/../shared/corpus}"
sources=()
if compgen -G "$corpus/*xslt*.xml" >/dev/null; then
  for f in "$corpus"/*xslt*.xml; do case "$f" in *unsupported*) ;; *) sources+=("$f") ;; esac; done
else
  echo "no corpus of real documents at $corpus: the fixtures with a stylesheet stand in"
  sources=("$root/tests/fixtures/invoice-stylesheet.xml" "$root/tests/fixtures/invoice-signed.xml" "$root/tests/fixtures/despatch-advice.xml")
fi
for ((i = 0; i < count; i++)); do
  cp "${sources[i % ${#sources[@]}]}" "$(printf '%s/docs/%03d.xml' "$out" "$i")"
  "$cli" xslt "$(printf '%s/docs/%03d.xml' "$out" "$i")" -o "$(printf '%s/docs/%03d.xsl' "$out" "$i")"
done
(cd "$out/docs" && zip -q -j ../archive.zip ./*.xml)

# A display for both, as the CLI would start for itself.
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a "$0" "$@"; fi

python3 - "$cli" "$chromium" "$out" "$count" "${#sources[@]}" <<'PY'
import glob, os, re, resource, subprocess, sys, time

cli, chromium, out, count, distinct = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
distinct = min(distinct, count)
written_by_doc = {}  # document index -> our PDF

def timed(run):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    run()
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime

def ours():
    done = subprocess.run([cli, "pdf", f"{out}/archive.zip", "-o", f"{out}/ours"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr[-2000:]
    for line in done.stdout.splitlines():
        found = re.search(r"!(\d+)\.xml: (.*\.pdf)$", line)
        if found:
            written_by_doc[int(found.group(1))] = found.group(2)

def pair():
    profile = f"{out}/chromium-profile"
    for i in range(count):
        base = f"{out}/docs/{i:03d}"
        html = f"{out}/pair/{i:03d}.html"
        subprocess.run(["xsltproc", "-o", html, f"{base}.xsl", f"{base}.xml"], check=True, stderr=subprocess.DEVNULL)
        subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", f"--user-data-dir={profile}",
                        "--no-pdf-header-footer", f"--print-to-pdf={out}/pair/{i:03d}.pdf", f"file://{html}"],
                       check=True, capture_output=True)

ref_wall, ref_cpu = timed(pair)
our_wall, our_cpu = timed(ours)
written = len(glob.glob(f"{out}/ours/*.pdf"))
ref_written = len(glob.glob(f"{out}/pair/*.pdf"))
assert written == count and ref_written == count, (written, ref_written)
cores = os.cpu_count()
print(f"{count} documents, {cores} cores")
print(f"{'':34} {'wall s':>8} {'per doc ms':>11} {'cpu s':>8}")
print(f"{'telvaro-ebelge-cli pdf (archive)':34} {our_wall:8.1f} {our_wall / count * 1e3:11.0f} {our_cpu:8.1f}")
print(f"{'xsltproc + chromium, one by one':34} {ref_wall:8.1f} {ref_wall / count * 1e3:11.0f} {ref_cpu:8.1f}")
print(f"wall ratio ours/pair {our_wall / ref_wall:.2f}  (target: < 1.00, the CLI faster)   cpu ratio {our_cpu / ref_cpu:.2f}")

# The same pages as the engine printed them, before our pass cuts their fonts.
os.makedirs(f"{out}/whole", exist_ok=True)
whole_by_doc = {}
done = subprocess.run([cli, "pdf", *[f"{out}/docs/{i:03d}.xml" for i in range(distinct)], "-o", f"{out}/whole"],
                      capture_output=True, text=True, env={**os.environ, "TELVARO_EBELGE_PDF_WHOLE_FONTS": "1"})
assert done.returncode == 0, done.stderr[-2000:]
for line in done.stdout.splitlines():
    found = re.search(r"/(\d+)\.xml: (.*\.pdf)$", line)
    if found:
        whole_by_doc[int(found.group(1))] = found.group(2)

def kb(path):
    return os.path.getsize(path) / 1000

print()
print(f"{'PDF size, KB':34} {'ours':>8} {'as printed':>11} {'chromium':>9} {'ours/chromium':>14}")
ratios = {}
for i in range(distinct):
    ours_pdf, pair_pdf = written_by_doc[i], f"{out}/pair/{i:03d}.pdf"
    name = os.path.splitext(os.path.basename(ours_pdf))[0]
    ratios[name] = kb(ours_pdf) / kb(pair_pdf)
    print(f"{name:34} {kb(ours_pdf):8.1f} {kb(whole_by_doc[i]):11.1f} {kb(pair_pdf):9.1f} {ratios[name]:14.2f}")
for name, ratio in ratios.items():
    if name == "YCO2024000000002":
        print(f"one-page official PDF (YCO2024000000002): ours/chromium {ratio:.2f}  (target: <= 1.20)")
print(f"all pages: ours/chromium from {min(ratios.values()):.2f} to {max(ratios.values()):.2f}")
PY
