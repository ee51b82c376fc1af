#!/usr/bin/env bash
# Sets up the machine, builds Nivex and runs it.
# The player does not exist yet; until it does this runs the engine's smoke
# program, which starts the engine core and reports what it registered.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target nivex-smoke
"$build/app/nivex-smoke" "$@"
