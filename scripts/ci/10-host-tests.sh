#!/usr/bin/env bash
# The C++ tests of the host.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ctest --test-dir "$root/build" --output-on-failure -j"$(nproc)"
