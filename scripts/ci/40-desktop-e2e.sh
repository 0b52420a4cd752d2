#!/usr/bin/env bash
# The real viewer window end to end: WebKitWebDriver drives build/telvaro-ebelge under Xvfb
# (ui/e2e-desktop/*.test.mjs), then the Debian package is built, unpacked and started.
# Screenshots of the window land in build/desktop-screenshots/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build"
for f in "$build/telvaro-ebelge" "$build/ebelge_drag_source"; do
  [ -x "$f" ] || { echo "missing $f (build the viewer first)"; exit 1; }
done

export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
# Xvfb has no GPU: WebKit's DMA-BUF renderer would paint nothing there (the page still runs,
# but screenshots come out blank), so the tests ask for the shared-memory path.
export WEBKIT_DISABLE_DMABUF_RENDERER=1

cd "$root/ui"
xvfb-run -a -s "-screen 0 1600x1000x24" node --test --test-concurrency=1 e2e-desktop/

"$root/scripts/desktop-package-check.sh"
