#!/usr/bin/env bash
# A short fuzzing pass over every harness (about a minute each).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
exec "$root/bench/fuzz.sh" "${FUZZ_SECONDS:-60}"
