#!/usr/bin/env bash
# Builds and runs every test: the suite in a debug build, the suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer, the release build (built only, so that the
# optimiser's warnings cannot break it unseen), the Windows build with its tests under
# wine, then the console fuzzer and the record reader's fuzzer for a bounded time each.
# The last line counts the tests: "tests: N passed, N failed, N skipped"; the skipped ones
# are named with their reasons before it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build test windows lab
jobs=$(nproc)
passed=0
failed=0
skipped=0
skip_reasons=()

# The reason a skipped test gave, from the output ctest kept of it (LastTest.log): a
# GoogleTest skip's message, or the "skipped: ..." line of a script.
skip_reason() {
  local log=$1 name=$2
  awk -v name="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); inside = ($0 == name); next }
    !inside { next }
    /^<end of output>/ { inside = 0; next }
    seen == 1 && NF { print; exit }
    /: Skipped$/ { seen = 1; next }
    /^skipped: / { sub(/^skipped: /, ""); print; exit }
  ' "$log"
}

# Adds the counts of a ctest log; stops the script when ctest failed.
count() {
  local log=$1 status=$2 build=$3 summary total bad names name reason
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  total=$(sed -nE 's/.* out of ([0-9]+).*/\1/p' <<<"$summary")
  bad=$(sed -nE 's/.* ([0-9]+) tests failed.*/\1/p' <<<"$summary")
  total=${total:-0}
  bad=${bad:-0}
  # ctest counts a skipped test among the passed ones and lists it as "(Skipped)".
  names=$(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log")
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    skipped=$((skipped + 1))
    reason=$(skip_reason "$build/Testing/Temporary/LastTest.log" "$name")
    skip_reasons+=("${name%%  # GetParam() = *}: ${reason:-(no reason given)}")
  done <<<"$names"
  passed=$((passed + total - bad - $(grep -c . <<<"$names" || true)))
  failed=$((failed + bad))
  [ "$status" -eq 0 ] || { summarise; exit "$status"; }
}

summarise() {
  if [ ${#skip_reasons[@]} -gt 0 ]; then
    echo "skipped tests:"
    printf '  %s\n' "${skip_reasons[@]}"
  fi
  echo "tests: $passed passed, $failed failed, $skipped skipped"
}

for preset in debug asan windows; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  status=0
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "build/$preset/ctest.log" || status=$?
  count "build/$preset/ctest.log" "$status" "build/$preset"
done

echo "== release build"
cmake --preset release >/dev/null
cmake --build --preset release

# tav49.exe of the windows build under wine in a pseudo-terminal, driven from the debug
# build. The workflow preset builds both before its tests, in that order, by itself.
echo "== windows end-to-end under wine"
status=0
cmake --workflow --preset windows-e2e 2>&1 | tee build/windows/e2e-ctest.log || status=$?
count build/windows/e2e-ctest.log "$status" build/debug

echo "== console fuzzer"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus
# New inputs go to build/fuzz/corpus, a crashing input to build/fuzz/ (not the source tree).
build/fuzz/console_fuzzer -max_total_time=30 -timeout=10 -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus tests/fuzz_corpus

echo "== record fuzzer"
# One record file's bytes: a record comes from another machine over the share. The memory
# limit holds the reader to its bounds. A seed of 700 runs whose passes all lie in the
# bucket of 2^53: read as 16 workstations' records, histograms dense up to their highest
# bucket took 701 MB; kept sparse, 118 MB with the sanitizers.
mkdir -p build/fuzz/record_corpus build/fuzz/record_seeds
for i in $(seq 700); do
  printf '{"type":"start","workstation":"W%d","host":"h","pid":%d,"version":"4.9","directory":"/","time":"2026-12-23T17:50:00.000000Z","histogram":"log-linear-8bit-us"}\n' "$i" "$i"
  printf '{"type":"interval","workstation":"W%d","start":"2026-12-23T17:50:01.000000Z","end":"2026-12-23T17:50:02.000000Z","passes":1,"pass_us":{"min":9007199254740992,"p50":9007199254740992,"p90":9007199254740992,"p99":9007199254740992,"max":9007199254740992},"phase_max_us":{"open":0,"write":0,"close":0},"histogram_us":[[9007199254740992,1]]}\n' "$i"
done | { printf '\0'; cat; } >build/fuzz/record_seeds/far_buckets
build/fuzz/record_fuzzer -max_total_time=20 -timeout=10 -rss_limit_mb=512 \
  -artifact_prefix=build/fuzz/ build/fuzz/record_corpus tests/record_fuzz_corpus
# The seed once on its own: fuzzing from it would make every input as large.
build/fuzz/record_fuzzer -timeout=60 -rss_limit_mb=512 -artifact_prefix=build/fuzz/ \
  build/fuzz/record_seeds/far_buckets

summarise
