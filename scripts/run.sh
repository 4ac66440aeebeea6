#!/usr/bin/env bash
# Installs what building needs (the build group of install-deps.sh), builds tav49 and
# tav49-report (release, without the tests) and runs tav49 with the given workstation name
# in the current directory: `bash scripts/run.sh WS1`. Both programs land in build/run (the
# run preset), so the release preset's build/release keeps its tests.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh" build
(cd "$here" && cmake --preset run >/dev/null && cmake --build --preset run >/dev/null)
exec "$here/build/run/tav49" "$@"
