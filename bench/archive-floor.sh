#!/usr/bin/env bash
# The CLI floor for an archive of N (default 1,000) five-line invoices: extraction, then the three
# calls per document through `serve`. One JSON line; the browser bench compares against total_ms.
# usage: bench/archive-floor.sh [N] [--runs R]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ -x "$root/build/telvaro-ebelge-cli" ] || "$root/scripts/build.sh"
count=1000
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then count="$1"; shift; fi
exec python3 "$root/bench/archive_floor.py" "$root/build/telvaro-ebelge-cli" "$count" "$root/bench/out" "$@"
