#!/usr/bin/env bash
# Sets up the machine, builds Nivex with its sample data and runs the player
# on it: in a window when a display exists, otherwise headless for a few
# seconds, writing a screenshot. Arguments go to the player.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target nivex-player
player="$build/app/nivex-player"

if [ "$#" -gt 0 ]; then
    exec "$player" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$player"
fi

# No display: three seconds of frames at 30 per second, the last one saved.
screenshot="$build/nivex-screenshot.png"
rm -f "$screenshot"
"$player" --headless --frames 90 --screenshot "90:$screenshot"
if [ -f "$screenshot" ]; then
    echo "No display found: ran headless; the last frame is in $screenshot"
else
    echo "No display found: ran headless, but no screenshot was written" >&2
    exit 1
fi
