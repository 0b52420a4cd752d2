#!/usr/bin/env bash
# Resident memory of the window with the 100,000-line invoice open, against the empty window of
# the same run (bench/memory.py). Targets: at most 4x the file beyond the empty window, and the
# window process within 50 MiB of its empty size once the document is shown.
# usage: bench/memory.sh [DOCUMENT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ -x "$root/build/telvaro-ebelge" ] || "$root/scripts/build.sh"
document="${1:-$root/bench/out/invoice-100000.xml}"
if [ ! -f "$document" ]; then
  mkdir -p "$(dirname "$document")"
  python3 "$root/bench/gen_invoice.py" 100000 "$document"
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24" python3 "$root/bench/memory.py" "$root/build/telvaro-ebelge" "$document"
