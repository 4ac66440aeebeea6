#!/usr/bin/env bash
# Builds tav49 (release) and runs it with the given workstation name in the current
# directory: `bash scripts/run.sh WS1`.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$here/build/release" --target tav49 >/dev/null
exec "$here/build/release/tav49" "$@"
