#!/bin/bash
# Rewrites the golden pictures of the rendering tests from what the build
# draws now: tests/Runtime/Camera/Goldens (the scenes built in code),
# tests/app/Goldens (the player's sample scene) and tests/game/Goldens (the
# game played through, test_game_plays, and its look at two window sizes,
# test_Game's LookPlayTest). Only on purpose, after a change
# that is meant to alter a picture; look at every rewritten PNG (and
# `git diff --stat`) before committing, and never to make a failing test pass.
#   bash tools/regenerate-goldens.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" -j3 --target test_Camera test_app test_game_plays test_Game
export NIVEX_REGENERATE_GOLDENS=1
"$build/tests/test_Camera" --gtest_filter='GoldenScene*'
"$build/app/test_app" --gtest_filter='PlayerEndToEndTest.AScreenshotShowsTheSampleScene:PlayerEndToEndTest.TheSampleFountainAtFrameThirty:PlayerSkinnedMeshEndToEndTest.*:PlayerTextEndToEnd.*:ScriptDrawingEndToEndTest.*:ScriptQuadEndToEndTest.*:ScriptCameraEndToEndTest.*:ScriptRendererEndToEndTest.*:PlayerGUIControlsEndToEndTest.*:PlayerLayoutEndToEndTest.*'
# Every play of the game; those with goldens write them.
"$build/tests/test_game_plays"
"$build/tests/test_Game" --gtest_filter='LookPlayTest.*'
git -C "$root" status --short -- tests/Runtime/Camera/Goldens tests/app/Goldens tests/game/Goldens
