#!/usr/bin/env bash
# Builds and runs every test: the suite in a debug build, the suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the console fuzzer and the record
# reader's fuzzer for a bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
passed=0
failed=0

for preset in debug asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  status=0
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "build/$preset/ctest.log" || status=$?
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "build/$preset/ctest.log" | tail -n 1 || true)
  total=$(sed -nE 's/.* out of ([0-9]+).*/\1/p' <<<"$summary")
  bad=$(sed -nE 's/.* ([0-9]+) tests failed.*/\1/p' <<<"$summary")
  total=${total:-0}
  bad=${bad:-0}
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  [ "$status" -eq 0 ] || { echo "tests: $passed passed, $failed failed"; exit "$status"; }
done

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
