#!/usr/bin/env bash
# The interface in Chromium against the real host commands (`telvaro-ebelge-cli serve`),
# served from the built assets in build/ui-dist.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export TELVARO_CLI="${TELVARO_CLI:-$root/build/telvaro-ebelge-cli}"
export TELVARO_UI_DIST="${TELVARO_UI_DIST:-$root/build/ui-dist}"
if [ ! -x "$TELVARO_CLI" ]; then
  echo "30-ui-e2e: $TELVARO_CLI is missing; run scripts/build.sh first" >&2
  exit 1
fi
cd "$root/ui"
if [ ! -f "$TELVARO_UI_DIST/index.html" ]; then
  echo "30-ui-e2e: building the interface into $TELVARO_UI_DIST"
  npx vite build --outDir "$TELVARO_UI_DIST" --emptyOutDir
fi
npm run --silent test:e2e
