#!/usr/bin/env bash
# Soak check: 100,000 passes of tav49 driven by keys from a pipe (99,999 "x", which each
# pass drops, then "q"), with the program's open descriptors and resident memory sampled
# near the start and near the end. Fails (exit 1) if either has grown.
#
# Usage: bench/soak.sh [BINARY]        (default: builds build/release/tav49)
# Environment: SOAK_DIR    where the temporary test directory goes (default /dev/shm)
#              SOAK_PASSES number of passes (default 100000; shorter runs for a try-out)
#
# How the samples are placed: the program reads standard input only when its key queue is
# empty, 4096 bytes at a time, and reads nothing else while it runs, so the "rchar" count
# of /proc/PID/io steps by 4096 every 4096 passes. The start sample is taken once two more
# blocks have been read after start-up (past pass 4096), the end sample two blocks before
# the last (past pass 86,000 of 100,000), so both fall at the same point of the key cycle
# with thousands of passes between them and after them. The pipe keeps 64 KiB ahead of the
# program, so every poll finds a key.
#
# Descriptors: during a pass up to 15 test files are open, so one reading depends on where
# the pass stands. Each sample is the smallest of many readings, the count between passes
# (with every test file closed); it must be the same at the end as at the start.
# Memory: VmRSS may grow by at most 64 KiB (16 pages). Over the ~80,000 passes between the
# samples a leak of even one 32-byte allocation every 40 passes exceeds that, while a few
# pages first touched late (a code path run once, allocator bookkeeping) stay within it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
passes=${SOAK_PASSES:-100000}
base=${SOAK_DIR:-/dev/shm}
rss_tolerance_kib=64
readings=500

if [[ $# -ge 1 ]]; then
  binary=$(realpath "$1")
else
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target tav49)
  binary=$root/build/release/tav49
fi
[[ -x $binary ]] || { echo "soak: no executable at $binary" >&2; exit 1; }
((passes >= 5 * 4096)) || { echo "soak: SOAK_PASSES must be at least 20480" >&2; exit 1; }
end_blocks=$((passes / 4096 - 2))

work=$(mktemp -d "$base/tav49-soak.XXXXXX")
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

rchar() { sed -n 's/^rchar: //p' "/proc/$pid/io" 2>/dev/null; }

alive() { kill -0 "$pid" 2>/dev/null; }

# Waits until the program has read at least $1 bytes in all.
wait_for_rchar() {
  local now
  while :; do
    now=$(rchar) || now=
    [[ -n $now ]] || { echo "soak: the program ended before the samples were taken" >&2; return 1; }
    ((now >= $1)) && return 0
    sleep 0.01
  done
}

# Prints "fds_min fds_max rss_kib" for one sample.
sample() {
  local min=1000000 max=0 i fds rss
  for ((i = 0; i < readings; i++)); do
    fds=("/proc/$pid/fd/"*)
    ((${#fds[@]} < min)) && min=${#fds[@]}
    ((${#fds[@]} > max)) && max=${#fds[@]}
  done
  rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status")
  alive || { echo "soak: the program ended during a sample" >&2; return 1; }
  echo "$min $max $rss"
}

cd "$work"
started=$(date +%s.%N)
{ head -c $((passes - 1)) /dev/zero | tr '\0' x; printf q; } | "$binary" SOAK >"$work/screen.vt" &
pid=$!

# Start-up is over once the test directory exists.
until [[ -d $work/SOAK ]]; do
  alive || { echo "soak: the program ended during start-up" >&2; exit 1; }
  sleep 0.01
done
first=$(rchar)
[[ -n $first ]] || { echo "soak: cannot read /proc/$pid/io" >&2; exit 1; }
wait_for_rchar $((first + 2 * 4096))
start=$(sample)
wait_for_rchar $((first + end_blocks * 4096))
end=$(sample)
read -r start_min start_max start_rss <<<"$start"
read -r end_min end_max end_rss <<<"$end"

status=0
wait "$pid" || status=$?
pid=
finished=$(date +%s.%N)
left=$(find "$work/SOAK" -mindepth 1 | wc -l)

awk -v p="$passes" -v s="$started" -v f="$finished" \
  'BEGIN { printf "passes %d in %.1f s (%.0f passes/s)\n", p, f - s, p / (f - s) }'
printf 'start sample: %d open descriptors between passes (%d during), VmRSS %d KiB\n' \
  "$start_min" "$start_max" "$start_rss"
printf 'end sample:   %d open descriptors between passes (%d during), VmRSS %d KiB\n' \
  "$end_min" "$end_max" "$end_rss"

failed=0
if ((status != 0)); then
  echo "soak: FAIL: exit status $status, not 0" >&2
  failed=1
fi
if ((left != 0)); then
  echo "soak: FAIL: $left files left in the test directory after Q" >&2
  failed=1
fi
if ((end_min != start_min)); then
  echo "soak: FAIL: open descriptors went from $start_min to $end_min" >&2
  failed=1
fi
if ((end_rss - start_rss > rss_tolerance_kib)); then
  echo "soak: FAIL: VmRSS grew by $((end_rss - start_rss)) KiB (more than $rss_tolerance_kib)" >&2
  failed=1
fi
((failed == 0)) && echo "soak: ok"
exit "$failed"
