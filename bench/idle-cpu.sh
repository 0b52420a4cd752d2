#!/usr/bin/env bash
# Idle CPU of the viewer window under Xvfb: the empty window (showcase carousel) and one document
# open (loops running, then idle after a minute), each beside the same window with motion off.
# usage: bench/idle-cpu.sh [DOCUMENT] [--seconds S] [--settle S] [--idle-after S]
#   DOCUMENT defaults to the signed corpus invoice with a stylesheet, else a fixture invoice.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ -x "$root/build/telvaro-ebelge" ] || "$root/scripts/build.sh"
corpus="${TELVARO_EBELGE_CORPUS:-$root/../shared/corpus}"
document="$corpus/invoice-temel-iade-xslt-signed-YCO2024000000002.xml"
[ -f "$document" ] || document="$root/tests/fixtures/invoice-stylesheet.xml"
if [ $# -gt 0 ] && [[ "$1" != --* ]]; then document="$1"; shift; fi
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$document" "$@"; fi
exec python3 "$root/bench/idle_cpu.py" "$root/build/telvaro-ebelge" "$document" "$@"
