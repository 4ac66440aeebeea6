#!/usr/bin/env bash
# One refresh of tav49-report --live at WORKSTATIONS records that each gain a line a
# refresh: its CPU (bench/live_refresh_bench.cc), then under strace -c its system calls
# per record and refresh (reads: pread64).
#
# Usage: bench/live_refresh.sh [BUILD_DIR] [WORKSTATIONS] [REFRESHES]
#   BUILD_DIR a release build with the benchmarks (default: build/release)
#   WORKSTATIONS default 300; REFRESHES default 60
# Environment: FOLDER, where the source records are made and kept (default
#   /var/tmp/tav49-live-W-S); the live records go to a fresh folder under /tmp.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
workstations=${2:-300}
refreshes=${3:-60}
seconds=$((refreshes + 20))
source=${FOLDER:-/var/tmp/tav49-live-$workstations-$seconds}
bench=$build/bench/tav49_live_refresh_bench
[ -x "$bench" ] || { echo "live_refresh: $bench is missing; build the release preset" >&2; exit 1; }
if [ ! -f "$source/.complete" ]; then
  rm -rf "$source"
  python3 bench/fleet_records.py "$source" "$workstations" "$seconds"
  touch "$source/.complete"
fi
live=$(mktemp -d)
trap 'rm -rf "$live"' EXIT

"$bench" "$source" "$live/cpu" "$refreshes"
if ! command -v strace >/dev/null; then
  echo "strace is not installed: no system call counts" >&2
  exit 0
fi
# The first look reads every record once more; the appends are writes, not counted.
strace -f -c -o "$live/calls" "$bench" "$source" "$live/calls-folder" "$refreshes" >/dev/null
python3 - "$live/calls" "$workstations" "$((refreshes + 1))" <<'PY'
import sys
calls = {}
for line in open(sys.argv[1]):
    words = line.split()
    if len(words) >= 5 and words[-1].isidentifier() and words[3].isdigit():
        calls[words[-1]] = int(words[3])
    elif len(words) >= 4 and words[-1].isidentifier() and words[2].isdigit():
        calls[words[-1]] = int(words[2])
looks = int(sys.argv[2]) * int(sys.argv[3])
print("per record and refresh: %.2f reads (pread64), %.2f opens, %.2f stats, %.2f closes"
      % (calls.get("pread64", 0) / looks, calls.get("openat", 0) / looks,
         calls.get("newfstatat", 0) / looks, calls.get("close", 0) / looks))
PY
