#!/usr/bin/env bash
# The document checks' cost on synthetic invoices of 10k and 100k lines: check_document against
# parse_ebelge, read_document with the checks against without, the floor of reading and parsing
# alone, and the window's pair (read_document leaving the checks for check_document).
# usage: bench/checks.sh [--quick]   (--quick skips the 100k-line invoice)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/bench/out"
mkdir -p "$out"
[ -x "$root/build/bench_checks" ] || "$root/scripts/build.sh"
sizes=(10000 100000)
[ "${1:-}" = "--quick" ] && sizes=(10000)
files=()
for n in "${sizes[@]}"; do
  [ -f "$out/invoice-$n.xml" ] || python3 "$root/bench/gen_invoice.py" "$n" "$out/invoice-$n.xml"
  files+=("$out/invoice-$n.xml")
done
"$root/build/bench_checks" --runs 5 "${files[@]}"
