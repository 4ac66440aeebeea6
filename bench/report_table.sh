#!/usr/bin/env bash
# How long tav49-report takes for the table of a day of records of a fleet: generates
# WORKSTATIONS records of SECONDS interval lines each (bench/fleet_records.py, kept in
# FOLDER for the next run), then times the table RUNS times with the output to /dev/null
# and prints each run's wall time, the median, the lines per second and the peak resident
# memory.
#
# Usage: bench/report_table.sh [BUILD_DIR] [WORKSTATIONS] [SECONDS]
#   BUILD_DIR     a release build (default: build/release)
#   WORKSTATIONS  default 30; SECONDS default 86400 (a day)
# Environment: PASS_US (the median pass time, default 20000; see fleet_records.py),
#   FOLDER (default /var/tmp/tav49-fleet-W-S-PASS_US), RUNS (default 3).
source "$(dirname "$0")/fleet_folder.sh"
lines=$(cat "$folder"/*.jsonl | wc -l)
bytes=$(du -sb "$folder" | cut -f1)
echo "records: $lines lines, $((bytes / 1048576)) MiB"
cat "$folder"/*.jsonl >/dev/null  # from the page cache, as a second reading would be

times=()
for ((run = 1; run <= runs; run++)); do
  out=$( { /usr/bin/time -f '%e %M' "$report" "$folder" >/dev/null; } 2>&1 | tail -n 1)
  read -r elapsed rss <<<"$out"
  echo "run $run: $elapsed s, peak resident ${rss} KiB"
  times+=("$elapsed")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "median: $median s for $lines lines ($(python3 -c "print(round($lines / $median))") lines/s)"
