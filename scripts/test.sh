#!/usr/bin/env bash
# Sets up, builds and runs every test: each stage in scripts/ci/ runs in name order.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" || exit 1
# After set-up, which may have just added the project's own Node.js.
. "$root/scripts/node-path.sh"
"$root/scripts/build.sh" || exit 1
passed=0; failed=0; failed_names=()
for stage in "$root"/scripts/ci/[0-9]*.sh; do
  name="$(basename "$stage" .sh)"
  echo "=== stage $name"
  start=$SECONDS
  if bash "$stage"; then passed=$((passed + 1)); echo "=== stage $name passed ($((SECONDS - start)) s)"
  else failed=$((failed + 1)); failed_names+=("$name"); echo "=== stage $name FAILED ($((SECONDS - start)) s)"; fi
done
((failed)) && echo "failed stages: ${failed_names[*]}"
echo "stages: $passed passed, $failed failed"
exit $((failed > 0))
