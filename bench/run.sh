#!/usr/bin/env bash
# Host benchmarks: the corpus (TELVARO_EBELGE_CORPUS, else ../shared/corpus, when there), synthetic
# invoices of 1k, 10k and 100k lines, a document with a 1 MB stylesheet and a 5,000-entry archive.
# Prints median time, MB/s, ratios and peak memory.
# usage: bench/run.sh [--quick]   (--quick skips the 100k-line invoice)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/bench/out"
mkdir -p "$out"
[ -x "$root/build/bench_commands" ] || "$root/scripts/build.sh"
sizes=(1000 10000 100000)
[ "${1:-}" = "--quick" ] && sizes=(1000 10000)
for n in "${sizes[@]}"; do
  [ -f "$out/invoice-$n.xml" ] || python3 "$root/bench/gen_invoice.py" "$n" "$out/invoice-$n.xml"
done
[ -f "$out/invoice-stylesheet-1mb.xml" ] || python3 "$root/bench/gen_invoice.py" 10 "$out/invoice-stylesheet-1mb.xml" --stylesheet-kb 1024
[ -f "$out/archive-5000.zip" ] || python3 "$root/bench/gen_archive.py" 5000 "$out/archive-5000.zip"
export TELVARO_EBELGE_EXTRACT_DIR="$out/extracted"
corpus="${TELVARO_EBELGE_CORPUS:-$root/../shared/corpus}"
files=()
if compgen -G "$corpus/*.xml" >/dev/null; then
  files=("$corpus"/*.xml)
else
  echo "no corpus of real documents at $corpus (set TELVARO_EBELGE_CORPUS to one): the synthetic files only"
fi
for n in "${sizes[@]}"; do files+=("$out/invoice-$n.xml"); done
files+=("$out/invoice-stylesheet-1mb.xml" "$out/archive-5000.zip")
"$root/build/bench_commands" --runs 5 "${files[@]}"
