#!/usr/bin/env bash
# A month's archive in the real window against its floor, from the same run (see archive-window.mjs).
# usage: bench/archive-window.sh [N] [--runs R]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ -x "$root/build/telvaro-ebelge" ] && [ -x "$root/build/telvaro-ebelge-cli" ] || "$root/scripts/build.sh"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/archive-window.mjs" "$@"
