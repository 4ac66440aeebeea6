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
# Environment: PASS_US (default 20000, see fleet_records.py), FOLDER (default
#   /var/tmp/tav49-fleet-W-S-PASS_US, shared with report_table.sh), RUNS (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/release}" && pwd)
workstations=${2:-30}
seconds=${3:-86400}
export PASS_US=${PASS_US:-20000}
folder=${FOLDER:-/var/tmp/tav49-fleet-$workstations-$seconds-$PASS_US}
runs=${RUNS:-3}
report=$build/tav49-report
[ -x "$report" ] || { echo "report_csv: $report is missing; build it first" >&2; exit 1; }

if [ ! -f "$folder/.complete" ]; then
  echo "generating $workstations x $seconds interval lines in $folder"
  rm -rf "$folder"
  python3 bench/fleet_records.py "$folder" "$workstations" "$seconds"
  touch "$folder/.complete"
fi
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
