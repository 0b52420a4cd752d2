#!/usr/bin/env bash
# The 100,000-line invoice in the real window under Xvfb: second copy's hand-off → the tab shows
# its amount, and the first search for the last line's item code, beside `xmllint --noout` and
# `telvaro-ebelge-cli parse` of the same file from the same run (bench/large-document.mjs).
# usage: bench/large-document.sh [FILE] [--runs N]   (FILE defaults to bench/out/invoice-100000.xml)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ -x "$root/build/telvaro-ebelge" ] && [ -x "$root/build/telvaro-ebelge-cli" ] || "$root/scripts/build.sh"
if [ $# -eq 0 ] || [[ "$1" == --* ]]; then
  document="$root/bench/out/invoice-100000.xml"
  if [ ! -f "$document" ]; then
    mkdir -p "$(dirname "$document")"
    python3 "$root/bench/gen_invoice.py" 100000 "$document"
  fi
  set -- "$document" "$@"
fi
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/large-document.mjs" "$@"
