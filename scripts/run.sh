#!/usr/bin/env bash
# Builds tav49 (release, without the tests) and runs it with the given workstation name in
# the current directory: `bash scripts/run.sh WS1`. It builds in build/run (the run preset),
# so the release preset's build/release keeps its tests.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
(cd "$here" && cmake --preset run >/dev/null && cmake --build --preset run >/dev/null)
exec "$here/build/run/tav49" "$@"
