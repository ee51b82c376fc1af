#!/usr/bin/env bash
# Sets up the machine, builds the player and the game's data and plays the
# game. With a display: a 960 x 640 window, played by mouse (arguments go to
# the player; progress is kept in the user's data folder, beside the log of
# the player's console, whose name is the one line printed once the window
# shows the game; where no window can be opened, the player's line saying
# why, its advice naming this script's headless run). Without one, or with
# --headless among the arguments whatever DISPLAY holds: a headless run at
# 480 x 320 of tests/game/plays/readme.play to the main menu and into the
# first chapter, writing build/nivex-menu.png and build/nivex-level.png, or
# of the play that --play FILE names (further arguments go to that run;
# its shots go to build/run-game/shots). Its console goes to
# build/run-game/player.log, beside the run's own fresh preferences; the
# terminal gets where the log and the pictures are, and the
# log's last lines when the play fails, which fails the script. One headless
# run at a time: a second one beside it says so and exits 1, leaving the
# first's log, preferences and pictures alone. --play with no file is
# refused with a line.
#
# bash tools/run-game.sh --data DATA [player arguments]: plays another
# game's data folder (nivex-game-data build ... --out DATA) in the same
# window, its console kept beside the folder as DATA.player.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
data=""
if [ "${1:-}" = "--data" ]; then
    if [ $# -lt 2 ] || [ ! -f "$2/mainData" ]; then
        echo "--data needs a data folder holding mainData (nivex-game-data build CONTENT --out DATA writes one)" >&2
        exit 1
    fi
    data="$(cd "$2" && pwd)"
    shift 2
fi
# --headless is this script's, not passed on: the headless run gives the
# player its own. The play a --play names replaces the README's.
headless=0
play=""
own_shots=""
arguments=()
while [ $# -gt 0 ]; do
    case "$1" in
        --headless) headless=1 ;;
        --play)
            # Said here, before anything is built: without a file the run
            # would blame the README's play, not the missing argument.
            if [ $# -lt 2 ] || [ -z "$2" ]; then
                echo "--play needs a play script: bash tools/run-game.sh --play FILE" >&2
                exit 1
            fi
            play="$2"
            arguments+=("$1" "$2")
            shift
            ;;
        --shots)
            # The user's own folder for the shots, which the lines name.
            [ $# -ge 2 ] && own_shots="$2"
            arguments+=("$1")
            ;;
        *) arguments+=("$1") ;;
    esac
    shift
done
bash "$root/tools/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
player="$build/app/nivex-player"
if [ -n "$data" ]; then
    cmake --build "$build" --parallel "$(nproc)" --target nivex-player
    name="$(basename "$data")"
    console="$(dirname "$data")"
    log="$data.player.log"
else
    cmake --build "$build" --parallel "$(nproc)" --target nivex-player nivex_game_data
    data="$build/GameData"
    name="Nivex"
    console="${XDG_DATA_HOME:-$HOME/.local/share}/nivex/Nivex"
    log="$console/player.log"
fi
# The headless run that works from here: this script's for the bundled
# game, the player's own with a play for another game's data.
if [ "$data" = "$build/GameData" ]; then
    headless_run="bash $0 --headless"
else
    headless_run="$player --headless --play FILE $data"
fi

if [ "$headless" -eq 0 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    # The player's console goes to a log (the bundled game's beside its
    # preferences), the previous run's kept as .1; the terminal gets one
    # line once the game's first frame is on screen (the player's line
    # "The window on display ... shows its first frame."), the player's own
    # line when no window can be opened, and the log's end when the player
    # fails otherwise.
    if ! { mkdir -p "$console" && exec 9>>"$log.lock"; } 2>/dev/null; then
        echo "$console cannot be written, so $name's console stays here:"
        exec "$player" --size 960x640 "${arguments[@]}" "$data"
    fi
    # The log belongs to one window at a time: a second launch beside a
    # running game must not move that game's console aside. This script
    # holds the lock while it waits for the player; the player does not get
    # it (9>&-), so neither does what the game starts (the browser of a
    # link), which may outlive the game and would keep the next launch out.
    if ! flock -n 9; then
        echo "$name already runs in a window; its console: $log" >&2
        exit 1
    fi
    if ! { { [ ! -e "$log" ] || mv -f "$log" "$log.1"; } && : >"$log"; } 2>/dev/null; then
        echo "$console cannot be written, so $name's console stays here:"
        exec 9>&-
        exec "$player" --size 960x640 "${arguments[@]}" "$data"
    fi
    # Watches the log while the player runs and says that the game runs in
    # its window once the first frame is shown; its input, held by this
    # script alone (never by the player, 8>&-), ends when the player has
    # ended. Its status: 0 when it said so, 2 when it also said that the
    # run keeps no progress, 1 when the player ended first. The quit keys
    # and signals that reach the player (Ctrl-C) leave it be: it ends with
    # its input.
    # The player's lines that say a run's progress is not kept where it
    # belongs: saving off from the start, a save refused, a save put beside
    # a file another program took.
    not_saved='^The player preferences are not saved in this run: '
    save_lost="^The player preferences cannot be saved to |^The player preferences file '.*' was taken by another"
    say_when_shown() {
        trap '' INT QUIT TERM HUP
        local ended=0 waited
        while :; do
            if grep -q "^The window on display '.*' shows its first frame\.$" "$log"; then
                echo "$name runs in its window; its console: $log"
                # Progress this run will not keep matters to whoever plays
                # it: said here as well as in the console.
                grep -m 1 "$not_saved" "$log" >&2 && return 2
                return 0
            fi
            [ "$ended" -eq 0 ] || return 1
            waited=0
            read -r -t 0.2 _ || waited=$?
            # A timeout reads above 128; the input's end (the player's) 1.
            [ "$waited" -gt 128 ] || ended=1
        done
    }
    exec 8> >(say_when_shown)
    watcher=$!
    status=0
    "$player" --size 960x640 "${arguments[@]}" "$data" >"$log" 2>&1 8>&- 9>&- || status=$?
    exec 8>&-
    shown=0
    said=0
    wait "$watcher" || said=$?
    [ "$said" -eq 1 ] || shown=1
    { [ "$said" -eq 2 ] || grep -m 1 "$not_saved" "$log"; grep -m 1 -E "$save_lost" "$log"; } >&2 || true
    # The player's line ends with the advice of its own option; from here
    # the headless run that works is the one this script names.
    if [ "$shown" -eq 0 ] && refusal="$(grep -m 1 '^No window can be opened' "$log")"; then
        echo "${refusal%%; run with --headless*}; run $headless_run to play without one." >&2
        exit "$status"
    fi
    if [ "$status" -ne 0 ]; then
        echo "$name ended with status $status; the last lines of its console:" >&2
        tail -n 20 "$log" >&2
    elif [ "$shown" -eq 0 ]; then
        echo "$name ended before its window showed a frame; its console: $log"
    fi
    exit "$status"
fi

# Headless: without a display, or asked for. Only the bundled game has a
# play here that ends the run; another game's data folder plays headless
# under a play of its own, by the player's command the line names.
found=""
[ "$headless" -eq 1 ] || found="No display found: "
if [ "$data" != "$build/GameData" ]; then
    echo "$found$data plays in a window; run $headless_run to play it headless" >&2
    exit 1
fi

# A fresh preferences file of its own, so each run starts alike, and the
# console's log beside it. One headless run at a time: a second one would
# remove the first's log and preferences and write over its pictures. The
# lock is this script's alone (the player does not get it, 9>&-); the
# kernel drops it when the script ends, however it ends.
run="$build/run-game"
log="$run/player.log"
exec 9>>"$build/run-game.lock"
if ! flock -n 9; then
    echo "${found}another headless run of run-game.sh is playing; its console: $log. Run this one once it has ended." >&2
    exit 1
fi
rm -rf "$run"
mkdir -p "$run"
menu="$build/nivex-menu.png"
level="$build/nivex-level.png"
# A play's shots go below build/, never into the folder the script was
# started in (the source tree, as often as not); a --shots among the
# arguments comes after this one and wins.
shots="$run/shots"
readme=()
if [ -z "$play" ]; then
    play="tests/game/plays/readme.play"
    readme=(--play "$root/$play")
    shots="$build"
    rm -f "$menu" "$level"
fi
listed="${own_shots:-$shots}"
# The shots of this run are those newer than its start.
touch "$run/started"
status=0
"$player" --headless --size 480x320 --frame-time 0.0333333 --prefs "$run/prefs" --shots "$shots" "${readme[@]}" \
    "${arguments[@]}" \
    "$data" >"$log" 2>&1 9>&- || status=$?
if [ "$status" -ne 0 ]; then
    echo "${found}the headless play of $play ended with status $status; the last lines of its console, $log:" >&2
    tail -n 20 "$log" >&2
    exit "$status"
fi
if [ ${#readme[@]} -eq 0 ]; then
    echo "${found}$name played $play headless; its console: $log"
    # The pictures its shot lines took, one a line.
    taken=()
    [ -d "$listed" ] && mapfile -t taken < <(find "$listed" -maxdepth 1 -name '*.png' -newer "$run/started" | sort)
    if [ ${#taken[@]} -gt 0 ]; then
        echo "Its shots:"
        printf '  %s\n' "${taken[@]}"
    fi
    exit 0
fi
if [ ! -f "$menu" ] || [ ! -f "$level" ]; then
    echo "${found}the headless play of $play ended without writing both pictures; its console: $log" >&2
    exit 1
fi
echo "${found}$name played headless to the main menu and into the first chapter:"
echo "  $menu"
echo "  $level"
echo "Its console: $log"
