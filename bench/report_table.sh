#!/usr/bin/env bash
# How long tav49-report takes for the table of a day of records of a fleet: generates
# WORKSTATIONS records of SECONDS interval lines each (bench/fleet_records.py, kept in
# FOLDER for the next run), then times the table RUNS times with the output to /dev/null
# and prints each run's wall time, CPU time (user + system) and peak resident memory, the
# medians, the lines per second, and the CPU against `wc -l` on the same files (timed the
# same way, as often). Then, with valgrind there, the user-space instructions a line costs
# the table (read, checked and merged, its share of the incidents included): callgrind
# over one workstation's record of LINES and of 2 x LINES seconds, the difference divided
# by LINES, so that start-up and the table's printing cancel out.
#
# Usage: bench/report_table.sh [BUILD_DIR] [WORKSTATIONS] [SECONDS]
#   BUILD_DIR     a release build (default: build/release)
#   WORKSTATIONS  default 30; SECONDS default 86400 (a day)
# Environment: PASS_US (the median pass time, default 20000; see fleet_records.py),
#   FOLDER (default /var/tmp/tav49-fleet-W-S-PASS_US), RUNS (default 3), LINES (default
#   20000; 0 skips the instruction count).
source "$(dirname "$0")/fleet_folder.sh"
lines_counted=${LINES:-20000}
lines=$(cat "$folder"/*.jsonl | wc -l)
bytes=$(du -sb "$folder" | cut -f1)
echo "records: $lines lines, $((bytes / 1048576)) MiB"
cat "$folder"/*.jsonl >/dev/null  # from the page cache, as a second reading would be

# Wall, user + system CPU and peak resident memory of a command, output to /dev/null.
timed() {
  { /usr/bin/time -f '%e %U %S %M' "$@" >/dev/null; } 2>&1 | tail -n 1
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

walls=() cpus=() counts=()
for ((run = 1; run <= runs; run++)); do
  read -r elapsed user sys rss <<<"$(timed "$report" "$folder")"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  echo "run $run: $elapsed s, CPU $cpu s, peak resident ${rss} KiB"
  walls+=("$elapsed") cpus+=("$cpu")
  read -r _ user sys _ <<<"$(timed wc -l "$folder"/*.jsonl)"
  counts+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')")
done
wall=$(median "${walls[@]}") cpu=$(median "${cpus[@]}") count=$(median "${counts[@]}")
echo "median: $wall s for $lines lines ($(python3 -c "print(round($lines / $wall))") lines/s)," \
  "CPU $cpu s"
echo "wc -l on the same files: CPU $count s (median); the table takes" \
  "$(awk -v a="$cpu" -v b="$count" 'BEGIN { printf "%.2f", a / b }') times its CPU"

[ "$lines_counted" -gt 0 ] || exit 0
command -v valgrind >/dev/null || { echo "valgrind is missing: no instruction count"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/valgrind.log" \
    "$report" "$1" >/dev/null
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind.log"
}
python3 bench/fleet_records.py "$work/short" 1 "$lines_counted"
python3 bench/fleet_records.py "$work/long" 1 $((2 * lines_counted))
short=$(instructions "$work/short")
long=$(instructions "$work/long")
echo "instructions a line of the table (callgrind, ($((2 * lines_counted)) - $lines_counted" \
  "lines) / $lines_counted): $(((long - short) / lines_counted))"
