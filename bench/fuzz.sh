#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a chosen time.
# usage: bench/fuzz.sh [SECONDS_PER_HARNESS] [HARNESS...]   (default 60 s, all harnesses)
# Seeds come from the test fixtures, and from the real corpus when there is one
# (TELVARO_EBELGE_CORPUS, else ../shared/corpus beside the repository); new inputs and crashes go
# to fuzz-out/. FUZZ_NO_BUILD=1 skips the build (for runs started side by side).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"; shift || true
harnesses=("$@"); [ ${#harnesses[@]} -gt 0 ] || harnesses=(decode parse xslt zip)
build="$root/build-fuzz"
if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DEBELGE_BUILD_FUZZERS=ON -DEBELGE_BUILD_TESTS=OFF \
    -DEBELGE_BUILD_VIEWER=OFF -DEBELGE_BUILD_UI=OFF -DEBELGE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)" --target $(printf 'fuzz_%s ' "${harnesses[@]}")
fi
corpus_dir="${TELVARO_EBELGE_CORPUS:-$root/../shared/corpus}"
[ -d "$corpus_dir" ] || { echo "no corpus at $corpus_dir: seeds from the test fixtures only"; corpus_dir=""; }
out="$root/fuzz-out"
status=0
for h in "${harnesses[@]}"; do
  corpus="$out/$h/corpus"; artifacts="$out/$h/artifacts/"
  mkdir -p "$corpus" "$artifacts" "$out/$h/seeds"
  case "$h" in
    zip) if [ -z "$(ls -A "$out/$h/seeds")" ]; then
           python3 "$root/tests/fuzz/make_zip_seeds.py" "$root/tests/fixtures" "$out/$h/seeds"
           python3 "$root/tests/fixtures/make_archives.py" "$out/$h/seeds"  # the extraction tests' archives
         fi ;;
    # Slimmed documents: a few kilobytes each, every kind of element kept.
    *) python3 "$root/tests/fuzz/make_xml_seeds.py" "$out/$h/seeds" "$root/tests/fixtures" $corpus_dir ;;
  esac
  # Small inputs run faster and reach the same code; archives need room for their central directory.
  dict="$root/tests/fuzz/xml.dict"; max_len=8192
  [ "$h" = zip ] && dict="$root/tests/fuzz/zip.dict" && max_len=1048576
  echo "=== fuzz_$h for ${seconds}s"
  log="$out/$h/last.log"
  if ! (cd "$out/$h" && "$build/fuzz/fuzz_$h" "$corpus" "$out/$h/seeds" -max_total_time="$seconds" \
        -dict="$dict" -max_len="$max_len" -rss_limit_mb=4096 -timeout=20 -artifact_prefix="$artifacts" -print_final_stats=1 >"$log" 2>&1); then
    status=1; echo "fuzz_$h FOUND A FAULT:"; grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -20
  fi
  grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb' "$log" | sed "s/^/  fuzz_$h /" || true
  grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | sed "s/^/  fuzz_$h /" || true
done
exit $status
