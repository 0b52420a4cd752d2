#!/usr/bin/env bash
# The second copy's hand-off under Xvfb: `telvaro-ebelge FILE` with a first window running, start
# to exit, median of 10, beside `telvaro-ebelge-cli --version` and the window program started
# directly (GUI libraries first), from the same run.
# usage: bench/handoff.sh [--runs N] [--settle S]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ -x "$root/build/telvaro-ebelge" ] && [ -x "$root/build/telvaro-ebelge-window" ] || "$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"; fi
exec python3 "$root/bench/handoff.py" "$root/build" "$root/tests/fixtures/invoice-signed.xml" "$@"
