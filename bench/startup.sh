#!/usr/bin/env bash
# Start-up against the bare replay (bench/replay.c): the instructions of a whole run of one
# pass (callgrind, deterministic), and the time from the exec to the first create of pass
# 1 (strace with seccomp-bpf, which stops the program only at execve and openat; median of
# RUNS), for tav49 and the replay, in the same directory and environment.
#
# Usage: bench/startup.sh [BUILD_DIR]   (default build/release, built with -DTAV49_BENCH=ON)
# Environment: RUNS (default 30), TAV49_BENCH_TMPFS (default /dev/shm). The locale of the
# environment counts: a LANG or LC_ALL other than C or POSIX has its locale loaded.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
runs=${RUNS:-30}
tav49=$build/tav49
replay=$build/bench/tav49_replay
for binary in "$tav49" "$replay"; do
  [ -x "$binary" ] || { echo "startup: $binary is missing; build with -DTAV49_BENCH=ON" >&2; exit 1; }
done
work=$(mktemp -d "${TAV49_BENCH_TMPFS:-/dev/shm}/tav49-startup-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The command of one pass of each: tav49 quits after it, the replay makes one.
command_of() {
  if [ "$1" = tav49 ]; then echo "$tav49 --passes 1 WS"; else echo "$replay 1 WS"; fi
}

instructions() {
  rm -rf WS valgrind.log
  # shellcheck disable=SC2046
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file=valgrind.log \
    $(command_of "$1") </dev/null >/dev/null
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' valgrind.log
}

# Milliseconds from the exec to the first create, the median of the runs: perf trace
# records the calls in the kernel without stopping the program, its times from the exec;
# without it, strace with seccomp-bpf stops the program at each execve and openat only,
# and those stops add to the figure (more for tav49, which opens more files first).
tracer=strace
if perf trace -e openat -o /dev/null true 2>/dev/null; then tracer="perf trace"; fi
first_create() {
  local times=()
  for _ in $(seq "$runs"); do
    rm -rf WS trace
    if [ "$tracer" = strace ]; then
      # shellcheck disable=SC2046
      strace -f --seccomp-bpf -ttt -e trace=execve,openat -o trace $(command_of "$1") \
        </dev/null >/dev/null
      times+=("$(awk '/execve\(/ && !began { began = $2 } /"WS1"/ { print ($2 - began) * 1000; exit }' trace)")
    else
      # shellcheck disable=SC2046
      perf trace -e openat -o trace $(command_of "$1") </dev/null >/dev/null
      times+=("$(awk '/CREAT/ { print $1; exit }' trace)")
    fi
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'
}

if command -v valgrind >/dev/null; then
  a=$(instructions tav49)
  b=$(instructions replay)
  echo "a whole run of one pass (callgrind): tav49 $a instructions, replay $b" \
    "($(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }') x)"
fi
if [ "$tracer" != strace ] || command -v strace >/dev/null; then
  a=$(first_create tav49)
  b=$(first_create replay)
  echo "exec to the first create of pass 1 ($tracer, median of $runs): tav49 $a ms," \
    "replay $b ms, $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a - b }') ms more"
fi
