#!/usr/bin/env bash
# `cli list --xlsx` (both sheets) of an archive of N (default 1,000) five-line invoices against
# `cli unzip` plus `cli parse` of the same archive, timed in the same run. Target: at most 1.5×.
# usage: bench/list-xlsx.sh [N] [--runs R]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ -x "$root/build/telvaro-ebelge-cli" ] || "$root/scripts/build.sh"
count=1000
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then count="$1"; shift; fi
exec python3 "$root/bench/list_xlsx.py" "$root/build/telvaro-ebelge-cli" "$count" "$root/bench/out" "$@"
