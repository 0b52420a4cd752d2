#!/usr/bin/env bash
# The interface's unit tests (Vitest, jsdom) and its type check.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root/ui"
npm run --silent test
npm run --silent typecheck
echo "typecheck: ok"
