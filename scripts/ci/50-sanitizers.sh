#!/usr/bin/env bash
# The C++ tests under AddressSanitizer + UndefinedBehaviorSanitizer, and overlapping calls
# through `serve` under ThreadSanitizer, built with clang. Any sanitizer report fails the stage.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
host_only=(-DEBELGE_BUILD_VIEWER=OFF -DEBELGE_BUILD_UI=OFF -DEBELGE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)

CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-asan" "${host_only[@]}" -DEBELGE_SANITIZE=address,undefined >/dev/null
cmake --build "$root/build-asan" -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$(nproc)"

CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-tsan" "${host_only[@]}" -DEBELGE_BUILD_TESTS=OFF -DEBELGE_SANITIZE=thread >/dev/null
cmake --build "$root/build-tsan" -j"$(nproc)" --target telvaro-ebelge-cli
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
TSAN_OPTIONS="halt_on_error=1:exitcode=66:suppressions=$root/cmake/tsan-suppressions.txt" \
  python3 "$root/tests/stress/serve_stress.py" "$root/build-tsan/telvaro-ebelge-cli" "$root/tests/fixtures" "$work" 1000
