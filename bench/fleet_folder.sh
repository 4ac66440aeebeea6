# Sourced by the report benches: takes [BUILD_DIR] [WORKSTATIONS] [SECONDS] from their
# arguments and sets build, workstations, seconds, folder, runs and report (tav49-report);
# generates the records in folder (bench/fleet_records.py) unless they are there already.
# Environment: PASS_US (the median pass time, default 20000; see fleet_records.py),
#   FOLDER (default /var/tmp/tav49-fleet-W-S-PASS_US), RUNS (default 3).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=$(cd "${1:-build/release}" && pwd)
workstations=${2:-30}
seconds=${3:-86400}
export PASS_US=${PASS_US:-20000}
folder=${FOLDER:-/var/tmp/tav49-fleet-$workstations-$seconds-$PASS_US}
runs=${RUNS:-3}
report=$build/tav49-report
[ -x "$report" ] || { echo "$(basename "$0"): $report is missing; build it first" >&2; exit 1; }

if [ ! -f "$folder/.complete" ]; then
  echo "generating $workstations x $seconds interval lines in $folder"
  rm -rf "$folder"
  python3 bench/fleet_records.py "$folder" "$workstations" "$seconds"
  touch "$folder/.complete"
fi
