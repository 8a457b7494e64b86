#!/bin/bash
# Start to the first game frame, the runner against the peer runtime, under
# one virtual X server, alternately over rounds, with medians.
#
# The runner is started on Ashen Drift's game.ios as `make run` starts it,
# with -debugoutput added so that its progress lines reach a file; the
# peer (Debian's `love`) on the empty scene of bench/love_sprites. Both are
# timed alike by bench/compare_first_swap.c (preloaded): process start to
# the return of the presentation of the first frame. For the runner that is
# the first frame presented after its "Run_Start" progress line (the splash
# frames before it are not the game's), and its progress lines are timed
# too, which gives the phases below.
#
# The runner's own work is its time to the first game frame less the
# splash's fixed waits (0.2 s lead-in, 0.2 s, then 3.0 s: 3,400 ms). Only
# the fixed waits are taken off: ticks that overrun them count as the
# runner's own time.
#
# The floor is bench/compare_floor_window.c, an empty SDL2 + OpenGL window
# on the same driver, timed alike to its first frame; each program's work
# above the floor is its time less the floor's in the same round. The peer
# runs twice: on the empty scene, and on bench/love_start, which loads the
# same art, fonts and sounds as Ashen Drift (from game/data/ashen) and opens
# the same window, so that it does the runner's work. The side that runs
# first swaps from round to round.
#
#   bench/compare_start.sh [ROUNDS]
# Environment: BUILD (default build/release), RUNNER (default
# $BUILD/runner), GAME (default $BUILD/ashen/game.ios), OLD_RUNNER (another
# runner binary, e.g. one built from an earlier commit: it joins the
# rounds and its figures and ratio are printed beside the first's).
# The peer is optional: without `love` only the runner is measured.
set -u
cd "$(dirname "$0")/.."
ROUNDS=${1:-10}
BUILD=${BUILD:-build/release}
RUNNER=${RUNNER:-$BUILD/runner}
GAME=${GAME:-$BUILD/ashen/game.ios}
OLD_RUNNER=${OLD_RUNNER:-}
SPLASH_MS=3400

case "$ROUNDS" in '' | *[!0-9]* | 0) echo "compare_start.sh: ROUNDS must be a number above 0" >&2; exit 2 ;; esac
for r in "$RUNNER" $OLD_RUNNER; do
    [ -x "$r" ] || { echo "compare_start.sh: $r not found: build the runner (make build) or set RUNNER/BUILD" >&2; exit 1; }
done
[ -f "$GAME" ] || { echo "compare_start.sh: $GAME not found" >&2; exit 1; }
command -v Xvfb > /dev/null || { echo "compare_start.sh: Xvfb is not installed" >&2; exit 1; }
HAVE_LOVE=1
command -v love > /dev/null || { HAVE_LOVE=0; echo "compare_start.sh: love is not installed: the peer is left out"; }

# The work folder and a virtual X server, both gone at exit.
. bench/virtual_display.sh 1920x1080
cc -shared -fPIC -O2 -o "$WORK/first_swap.so" bench/compare_first_swap.c -ldl || exit 1
cc -O2 -o "$WORK/floor_window" bench/compare_floor_window.c $(pkg-config --cflags --libs sdl2) -lGL || exit 1

# One start of a runner: the time of each phase, as "name ms" lines.
runner_start() {
    local log="$WORK/progress.txt"
    rm -f "$log"
    FIRST_SWAP_T0=$EPOCHREALTIME FIRST_SWAP_EXIT=1 FIRST_SWAP_LINES="$log" FIRST_SWAP_AFTER=Run_Start \
        LD_PRELOAD="$WORK/first_swap.so" "$1" -game "$GAME" -debugoutput "$log" 2>&1 > /dev/null |
        awk -v splash=$SPLASH_MS '
            # The time a progress line was written: its first one when a
            # text comes twice (the second phase starts as the first does).
            function mark(name, text) { if (index($0, text) && !(name in t)) t[name] = $2 }
            $1 == "line_ms" {
                if (!("start" in t)) t["start"] = $2
                mark("window", "Window: ")
                mark("first_phase", "Create Error Form")
                mark("create_window", "Create Window")
                if (index($0, "Create Error Form") && ("create_window" in t)) t["second_phase"] = $2
                mark("graphics_done", "Background_InitTextures()")
                mark("walk", "LoadGameData()")
                mark("prepare", "PrepareGame()")
                mark("run_start", "Run_Start")
            }
            $1 == "first_swap_ms" { t["frame"] = $2 }
            END {
                if (!("frame" in t) || !("run_start" in t) || !("second_phase" in t)) exit 1
                printf "to_first_line %.1f\n", t["start"]
                printf "window_and_gl_context %.1f\n", t["window"] - t["start"]
                printf "to_first_phase %.1f\n", t["first_phase"] - t["window"]
                printf "first_phase %.1f\n", t["create_window"] - t["first_phase"]
                printf "splash_states %.1f\n", t["second_phase"] - t["create_window"]
                printf "graphics_init %.1f\n", t["graphics_done"] - t["second_phase"]
                printf "to_data_walk %.1f\n", t["walk"] - t["graphics_done"]
                printf "data_walk %.1f\n", t["prepare"] - t["walk"]
                printf "prepare %.1f\n", t["run_start"] - t["prepare"]
                printf "first_frame %.1f\n", t["frame"] - t["run_start"]
                printf "to_first_game_frame %.1f\n", t["frame"]
                printf "own_work %.1f\n", t["frame"] - splash
            }'
}

# Process start to the first frame presented, in ms, of a program that
# presents through SDL.
first_frame() {
    FIRST_SWAP_T0=$EPOCHREALTIME FIRST_SWAP_EXIT=1 LD_PRELOAD="$WORK/first_swap.so" "$@" 2>&1 > /dev/null |
        awk '$1 == "first_swap_ms" { print $2 }'
}

# One round's peers: the floor, the empty scene and the scene with the
# game's assets, each appended to its file; sets floor, peer and assets.
peers() {
    floor=$(first_frame "$WORK/floor_window")
    [ -n "$floor" ] && echo "$floor" >> "$WORK/floor.txt"
    peer= assets=
    if [ $HAVE_LOVE = 1 ]; then
        peer=$(first_frame love bench/love_sprites --empty)
        [ -n "$peer" ] && echo "start $peer" >> "$WORK/love.txt"
        assets=$(first_frame love bench/love_start "$PWD/game/data/ashen")
        [ -n "$assets" ] && echo "$assets" >> "$WORK/love_assets.txt"
    fi
}

for r in $(seq "$ROUNDS"); do
    [ $((r % 2)) -eq 0 ] && peers
    runner_start "$RUNNER" > "$WORK/now.txt" && cat "$WORK/now.txt" >> "$WORK/runner.txt"
    own=$(awk '$1 == "own_work" { print $2 }' "$WORK/now.txt")
    if [ -n "$OLD_RUNNER" ]; then
        runner_start "$OLD_RUNNER" > "$WORK/now.txt" && cat "$WORK/now.txt" >> "$WORK/old.txt"
        old=$(awk '$1 == "own_work" { print $2 }' "$WORK/now.txt")
    fi
    [ $((r % 2)) -eq 1 ] && peers
    line="round $r: runner ${own:-failed} ms, floor ${floor:-failed} ms"
    if [ -n "$OLD_RUNNER" ]; then
        line="$line, old runner ${old:-failed} ms"
        [ -n "$own" ] && [ -n "$old" ] && echo "$own $old" >> "$WORK/old_ratio.txt"
    fi
    if [ $HAVE_LOVE = 1 ]; then
        line="$line, love ${peer:-failed} ms, love with the assets ${assets:-failed} ms"
        [ -n "$own" ] && [ -n "$peer" ] && echo "$own $peer" >> "$WORK/love_ratio.txt"
    fi
    # Above the floor: the runner's own work, the peer's start, the peer's
    # start with the assets; and the runner's against the latter.
    if [ -n "$own" ] && [ -n "$floor" ]; then
        echo "$own $floor" | awk '{ print $1 - $2 }' >> "$WORK/runner_above.txt"
        [ -n "$peer" ] && echo "$peer $floor" | awk '{ print $1 - $2 }' >> "$WORK/love_above.txt"
        if [ -n "$assets" ]; then
            echo "$assets $floor" | awk '{ print $1 - $2 }' >> "$WORK/assets_above.txt"
            echo "$own $assets $floor" | awk '$2 > $3 { print ($1 - $3) / ($2 - $3) }' >> "$WORK/assets_ratio.txt"
        fi
    fi
    echo "$line"
done

median() {
    sort -n | awk '{ a[NR] = $1 } END { if (NR) printf "%.1f", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
median3() {
    sort -n | awk '{ a[NR] = $1 } END { if (NR) printf "%.3f", NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
phases() {
    for p in to_first_line window_and_gl_context to_first_phase first_phase splash_states graphics_init \
        to_data_walk data_walk prepare first_frame to_first_game_frame own_work; do
        printf "  %-22s %8s ms\n" "$p" "$(awk -v p=$p '$1 == p { print $2 }' "$1" | median)"
    done
}
echo "== medians over $ROUNDS rounds (ms since the process started; phases are spans)"
[ -s "$WORK/runner.txt" ] && { echo "runner $RUNNER:"; phases "$WORK/runner.txt"; }
[ -s "$WORK/old.txt" ] && { echo "old runner $OLD_RUNNER:"; phases "$WORK/old.txt"; }
[ -s "$WORK/floor.txt" ] && echo "floor (empty SDL2 + OpenGL window), to its first frame: $(median < "$WORK/floor.txt") ms"
if [ -s "$WORK/love.txt" ]; then
    echo "love, to its first frame: $(awk '{ print $2 }' "$WORK/love.txt" | median) ms"
fi
[ -s "$WORK/love_assets.txt" ] && echo "love with Ashen Drift's assets, to its first frame: $(median < "$WORK/love_assets.txt") ms"
echo "above the floor (median of per-round differences):"
[ -s "$WORK/runner_above.txt" ] && echo "  runner's own work      $(median < "$WORK/runner_above.txt") ms"
[ -s "$WORK/love_above.txt" ] && echo "  love's start           $(median < "$WORK/love_above.txt") ms"
[ -s "$WORK/assets_above.txt" ] && echo "  love with the assets   $(median < "$WORK/assets_above.txt") ms"
[ -s "$WORK/assets_ratio.txt" ] &&
    echo "runner's own work / love with the assets, both above the floor: median of per-round ratios $(median3 < "$WORK/assets_ratio.txt")"
[ -s "$WORK/love_ratio.txt" ] &&
    echo "runner's own work / love's start: median of per-round ratios $(awk '{ printf "%.3f\n", $1 / $2 }' "$WORK/love_ratio.txt" | median | awk '{ printf "%.2f", $1 }')"
[ -s "$WORK/old_ratio.txt" ] &&
    echo "runner's own work / old runner's: median of per-round ratios $(awk '{ printf "%.3f\n", $1 / $2 }' "$WORK/old_ratio.txt" | median | awk '{ printf "%.2f", $1 }')"
