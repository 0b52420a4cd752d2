#!/usr/bin/env bash
# Sets up, builds and starts the viewer. With no file given it opens a small sample invoice.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
# After set-up, which may have just added the project's own Node.js.
. "$root/scripts/node-path.sh"
"$root/scripts/build.sh"
if [ $# -eq 0 ]; then set -- "$root/tests/fixtures/sample-invoice.xml"; fi
if [ -x "$root/build/telvaro-ebelge" ]; then
  exec "$root/build/telvaro-ebelge" "$@"
fi
exec "$root/build/telvaro-ebelge-cli" --help
