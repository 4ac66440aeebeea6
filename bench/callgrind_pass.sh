#!/usr/bin/env bash
# The tool's own work in a steady pass, counted in user-space instructions by callgrind
# (deterministic, unlike a clock on a shared machine): the difference of a run of 2N and a
# run of N passes, divided by N, so that start-up and the ending cancel out. Printed for
# tav49 headless (standard input and output /dev/null), on a pseudo-terminal (script(1)),
# with a run record (--log, amortised over its interval lines, and without them), and for
# the bare replay of the same system calls (bench/replay.c), each beside the replay's count.
#
# Usage: bench/callgrind_pass.sh [BUILD_DIR] [N]
#   BUILD_DIR  a release build with -DTAV49_BENCH=ON (default: build/release)
#   N          passes of the shorter run (default 2000)
# Environment: TAV49_BENCH_TMPFS, the directory the runs happen in (default /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
n=${2:-2000}
tav49=$build/tav49
replay=$build/bench/tav49_replay
for binary in "$tav49" "$replay"; do
  [ -x "$binary" ] || { echo "callgrind_pass: $binary is missing; build with -DTAV49_BENCH=ON" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "callgrind_pass: valgrind is missing" >&2; exit 1; }
work=$(mktemp -d "${TAV49_BENCH_TMPFS:-/dev/shm}/tav49-callgrind-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The instructions of one run: mode (plain or pty), then the command.
instructions() {
  local mode=$1 log="$work/valgrind.log"
  shift
  rm -f "$log"
  if [ "$mode" = pty ]; then
    script -qfec "valgrind --tool=callgrind --callgrind-out-file=$work/callgrind.out --log-file=$log $*" \
      /dev/null </dev/null >/dev/null
  else
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" --log-file="$log" "$@" \
      </dev/null >/dev/null
  fi
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
}

# Instructions per pass: label, mode, then the command whose last word is the name and
# which takes --passes before it (or, for the replay, the count first).
per_pass() {
  local label=$1 mode=$2 short long
  shift 2
  rm -rf "$work"/W* "$work"/run.log
  if [ "$label" = replay ]; then
    short=$(instructions "$mode" "$replay" "$n" W1)
    long=$(instructions "$mode" "$replay" $((2 * n)) W2)
  else
    short=$(instructions "$mode" "$@" --passes "$n" W1)
    [ -f "$work/run.log" ] && line_cost >"$work/short.lines"
    rm -f "$work/run.log"
    long=$(instructions "$mode" "$@" --passes $((2 * n)) W2)
    [ -f "$work/run.log" ] && line_cost >"$work/long.lines"
  fi
  echo $(((long - short) / n))
}

# The cost of the --log run's interval lines (callgrind's inclusive count of closing a
# second and writing its line) and their number, of the last --log run: how many seconds
# a run spans depends on how fast valgrind runs on the machine at the moment, the per-pass
# work does not, so the figure is also given without them.
line_cost() {
  local cost lines
  cost=$(callgrind_annotate --inclusive=yes --threshold=100 "$work/callgrind.out" 2>/dev/null |
    awk '/IntervalTally::closeOpen\(\)|RunRecord::appendClosedInterval\(\)/ { gsub(",", "", $1); s += $1 }
         END { print s + 0 }')
  lines=$(grep -c '"type":"interval"' "$work/run.log")
  echo "$cost $lines"
}

bare=$(per_pass replay plain)
headless=$(per_pass tav49 plain "$tav49")
terminal=$(per_pass tav49 pty "$tav49")
logged=$(per_pass tav49 plain "$tav49" --log "$work/run.log")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "instructions a steady pass (callgrind, ($((2 * n)) - $n passes) / $n):"
echo "  bare replay of the 210 calls: $bare"
echo "  tav49 headless:               $headless ($(ratio "$headless" "$bare") x the replay)"
echo "  tav49 on a terminal:          $terminal ($((terminal - headless)) more than headless)"
read -r short_cost short_lines <"$work/short.lines"
read -r long_cost long_lines <"$work/long.lines"
lines=$((long_lines - short_lines))
lines_per_pass=$(((long_cost - short_cost) / n))
echo "  tav49 --log:                  $logged ($((logged - headless)) more than without, of which"
echo "                                $lines_per_pass its interval lines: $lines more in the longer run,"
echo "                                about $(((long_cost - short_cost) / (lines > 0 ? lines : 1))) each)"
echo "  tav49 --log without its lines: $((logged - headless - lines_per_pass)) more than without"
