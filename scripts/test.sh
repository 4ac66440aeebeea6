#!/usr/bin/env bash
# Builds and runs every test: the suite in a debug build, the suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer, the Windows build with its tests under
# wine, then the console fuzzer and the record reader's fuzzer for a bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
passed=0
failed=0

# Adds the counts of a ctest log's summary line; stops the script when ctest failed.
count() {
  local log=$1 status=$2 summary total bad
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  total=$(sed -nE 's/.* out of ([0-9]+).*/\1/p' <<<"$summary")
  bad=$(sed -nE 's/.* ([0-9]+) tests failed.*/\1/p' <<<"$summary")
  total=${total:-0}
  bad=${bad:-0}
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  [ "$status" -eq 0 ] || { echo "tests: $passed passed, $failed failed"; exit "$status"; }
}

for preset in debug asan windows; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  status=0
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "build/$preset/ctest.log" || status=$?
  count "build/$preset/ctest.log" "$status"
done

# tav49.exe of the windows build under wine in a pseudo-terminal, driven from the debug
# build (which was configured before the .exe existed: its tests look for it at run time).
# A few at a time: many wine start-ups at once gain nothing and load the wineserver.
echo "== windows end-to-end under wine"
status=0
ctest --preset windows-e2e -j 4 2>&1 | tee build/windows/e2e-ctest.log || status=$?
count build/windows/e2e-ctest.log "$status"

echo "== console fuzzer"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF -DTAV49_FUZZ=ON >/dev/null
cmake --build build/fuzz --target console_fuzzer record_fuzzer
mkdir -p build/fuzz/corpus
# New inputs go to build/fuzz/corpus, a crashing input to build/fuzz/ (not the source tree).
build/fuzz/console_fuzzer -max_total_time=30 -timeout=10 -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus tests/fuzz_corpus

echo "== record fuzzer"
# One record file's bytes: a record comes from another machine over the share. The memory
# limit holds the reader to its bounds.
mkdir -p build/fuzz/record_corpus
build/fuzz/record_fuzzer -max_total_time=20 -timeout=10 -rss_limit_mb=512 \
  -artifact_prefix=build/fuzz/ build/fuzz/record_corpus tests/record_fuzz_corpus

echo "tests: $passed passed, $failed failed"
