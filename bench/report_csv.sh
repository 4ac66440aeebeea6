#!/usr/bin/env bash
# The CPU tav49-report --csv takes for a day of records of a fleet, against `wc -l` on the
# same files: generates WORKSTATIONS records of SECONDS interval lines each
# (bench/fleet_records.py, kept in FOLDER for the next run), then runs `wc -l` and the CSV
# RUNS times each, alternating, output to /dev/null, and prints each run's CPU (user +
# system) and wall time, the medians and the ratio of the CPU medians.
#
# Usage: bench/report_csv.sh [BUILD_DIR] [WORKSTATIONS] [SECONDS]
#   BUILD_DIR     a release build (default: build/release)
#   WORKSTATIONS  default 30; SECONDS default 86400 (a day)
# Environment: PASS_US, FOLDER, RUNS (bench/fleet_folder.sh); the folder is shared with
#   report_table.sh.
source "$(dirname "$0")/fleet_folder.sh"
cat "$folder"/*.jsonl >/dev/null  # from the page cache, as a second reading would be

# CPU seconds (user + system) and wall seconds of one run of the command.
measure() {
  { /usr/bin/time -f '%U %S %e' "$@" >/dev/null; } 2>&1 | tail -n 1 |
    awk '{ printf "%.2f %.2f\n", $1 + $2, $3 }'
}
median() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

wc_cpu=() csv_cpu=() csv_wall=()
for ((run = 1; run <= runs; run++)); do
  read -r cpu wall < <(measure wc -l "$folder"/*.jsonl)
  wc_cpu+=("$cpu")
  echo "run $run: wc -l $cpu s CPU ($wall s)"
  read -r cpu wall < <(measure "$report" --csv "$folder")
  csv_cpu+=("$cpu") csv_wall+=("$wall")
  echo "run $run: tav49-report --csv $cpu s CPU ($wall s)"
done
wc_median=$(printf '%s\n' "${wc_cpu[@]}" | median)
csv_median=$(printf '%s\n' "${csv_cpu[@]}" | median)
wall_median=$(printf '%s\n' "${csv_wall[@]}" | median)
echo "median: --csv $csv_median s CPU ($wall_median s wall), wc -l $wc_median s CPU:" \
  "$(python3 -c "print(round($csv_median / $wc_median, 1))") times"
