#!/usr/bin/env bash
# From choosing "Resmi" to the page drawn in the real window, against xsltproc (see official-view.mjs),
# then the transform helper's cost against an in-process transform on every corpus page.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ -x "$root/build/telvaro-ebelge" ] && [ -x "$root/build/bench_transform" ] || "$root/scripts/build.sh"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1
xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/official-view.mjs"
echo
corpus="${TELVARO_EBELGE_CORPUS:-$root/../shared/corpus}"
if compgen -G "$corpus/*.xml" >/dev/null; then
  "$root/build/bench_transform" --runs 9 "$corpus"/*.xml
else
  echo "no corpus of real documents at $corpus (set TELVARO_EBELGE_CORPUS to one): the helper's cost was not measured"
fi
