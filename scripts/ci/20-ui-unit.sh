#!/usr/bin/env bash
# The interface's unit tests (Vitest, jsdom), its type check and its import boundaries (ESLint).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root/ui"
npm run --silent test
npm run --silent typecheck
echo "typecheck: ok"
npm run --silent lint
echo "lint (import boundaries): ok"
