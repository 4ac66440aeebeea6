#!/usr/bin/env bash
# The whole program against the bare system calls: `tav49 NAME` runs N passes, driven by
# N-1 keys and a q on a pipe (one key is taken per pass), and tav49_replay (bench/replay.c)
# makes the same file calls for N passes (plus one terminal write and one read of standard
# input per pass). Both run on a tmpfs and on the local disk, with the output to /dev/null
# and to a pseudo-terminal; the script prints passes per second for both and the ratio of
# their times (above 1: tav49 is slower). It also prints the peak resident memory of both
# (VmHWM of the program itself), the time to exit after one pass and the quit beside the
# replay's and /bin/true's, and the time from exec to the first create of pass 1 (perf
# trace, or strace when perf cannot trace).
#
# Usage: bench/pass_rate.sh [BUILD_DIR] [PASSES]
#   BUILD_DIR  a build with -DTAV49_BENCH=ON (default: build/release)
#   PASSES     passes per run on the tmpfs (default 20000)
# Environment: TAV49_BENCH_TMPFS (default /dev/shm), TAV49_BENCH_DISK (default /var/tmp),
#   DISK_PASSES (default 1000: a pass on a disk takes milliseconds), RUNS (default 5; the
#   median run counts), START_RUNS (default 30), PIN_CPU (default: the last CPU; "none").
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)  # absolute: the runs happen in temporary directories
passes=${2:-20000}
tav49=$build/tav49
replay=$build/bench/tav49_replay
for binary in "$tav49" "$replay"; do
  [ -x "$binary" ] || { echo "pass_rate: $binary is missing; build with -DTAV49_BENCH=ON" >&2; exit 1; }
done

exec /usr/bin/python3 bench/pass_rate.py "$tav49" "$replay" "$passes"
