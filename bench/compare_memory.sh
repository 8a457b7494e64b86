#!/bin/bash
# Memory of the runner playing Ashen Drift beside the peer runtime's (Debian's
# `love`) with a trivial program, alternately, under one virtual X server.
# Each program runs for a fixed time; its status is read every quarter of a
# second: the peak resident size (VmHWM) and the largest anonymous and
# file-backed resident sizes seen (RssAnon, RssFile), with the proportional
# size (Pss, from smaps_rollup) at the end. Medians over the rounds, and the
# median of the per-round ratios of the runner's peak to the peer's.
#
# The runner starts as `make run` starts it, with input played back from a
# recording this script writes: no keys for 60 steps (the title menu is up by
# then), then Return pressed and released, which starts the first playing
# room; then no input.
#
# Peers: `love` on an empty program (nothing drawn: the window, the context
# and the peer's own start), and on a program that draws one line of text
# each frame (the least a program that draws costs on this GL driver).
# The floor: bench/compare_floor_window.c, an empty SDL2 + OpenGL window on
# the same driver, which neither runtime can go below. Each runtime's share
# is its peak above the floor's in the same round; the runner's bound is the
# bytes of the texture pages it uploads (width x height x 4 of each PNG page
# in the game file: a software GL driver keeps every uploaded texture in the
# process) plus the peer's own share.
#
#   bench/compare_memory.sh [ROUNDS]
# Environment: BUILD (default build/release), RUN_SECONDS (time each program
# runs, default 10), OLD (another runner binary, e.g. one built from an
# earlier commit, measured in the same rounds for a before/after figure).
# Without `love` only the runner (and OLD) are measured.
set -u
cd "$(dirname "$0")/.."
ROUNDS=${1:-5}
BUILD=${BUILD:-build/release}
RUN_SECONDS=${RUN_SECONDS:-10}
OLD=${OLD:-}
RUNNER="$BUILD/runner"
GAME="$BUILD/ashen/game.ios"

case "$ROUNDS" in '' | *[!0-9]*) echo "compare_memory.sh: ROUNDS must be a number" >&2; exit 2 ;; esac
case "$RUN_SECONDS" in '' | *[!0-9]*) echo "compare_memory.sh: RUN_SECONDS must be a whole number" >&2; exit 2 ;; esac
if [ ! -x "$RUNNER" ] || [ ! -f "$GAME" ]; then
    echo "compare_memory.sh: $RUNNER or $GAME not found: build the runner (make build) or set BUILD" >&2
    exit 1
fi
if [ -n "$OLD" ] && [ ! -x "$OLD" ]; then
    echo "compare_memory.sh: OLD=$OLD is not an executable" >&2
    exit 1
fi
command -v Xvfb > /dev/null || { echo "compare_memory.sh: Xvfb is not installed" >&2; exit 1; }
HAVE_LOVE=1
command -v love > /dev/null || { HAVE_LOVE=0; echo "compare_memory.sh: love is not installed: the peer is left out"; }

# The work folder and a virtual X server, both gone at exit.
. bench/virtual_display.sh 1920x1080

# The input recording: one 3034-byte record per game step, all zero but the
# key states set. Keys held down start at byte 2060, keys released at 2316,
# keys pressed at 2572 (256 bytes each, one per key code).
RECORD=3034
zeros() { head -c "$1" /dev/zero; }
# A record with a 1 at each of the given offsets (in increasing order).
record_with() {
    local at=0 offset
    for offset in "$@"; do
        zeros $((offset - at))
        printf '\001'
        at=$((offset + 1))
    done
    zeros $((RECORD - at))
}
RETURN=13
{
    for _ in $(seq 60); do zeros $RECORD; done
    record_with $((2060 + RETURN)) $((2572 + RETURN))
    record_with $((2316 + RETURN))
    zeros $RECORD
} > "$WORK/start.rec"

cc -O2 -o "$WORK/floor_window" bench/compare_floor_window.c $(pkg-config --cflags --libs sdl2) -lGL || exit 1
# Bytes of the texture pages in the game file: every PNG's width x height x 4.
TEXTURE_BYTES=$(python3 - "$GAME" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
total, at = 0, data.find(b"\x89PNG\r\n\x1a\n")
while at >= 0:
    if data[at + 12:at + 16] == b"IHDR":
        w, h = struct.unpack(">II", data[at + 16:at + 24])
        total += w * h * 4
    at = data.find(b"\x89PNG\r\n\x1a\n", at + 8)
print(total)
PY
)

mkdir -p "$WORK/love_empty" "$WORK/love_text"
echo '-- nothing: the window and the peer runtime alone' > "$WORK/love_empty/main.lua"
echo 'function love.draw() love.graphics.print("Ashen Drift", 10, 10) end' > "$WORK/love_text/main.lua"

# Runs a program for RUN_SECONDS and appends one line to $WORK/<name>.txt:
# VmHWM, the largest RssAnon and RssFile seen, and Pss at the end, in KB.
measure() {
    local name=$1
    shift
    "$@" > /dev/null 2>&1 &
    local pid=$! hwm=0 anon=0 file=0 pss=0 a f
    local samples=$((RUN_SECONDS * 4))
    for _ in $(seq "$samples"); do
        sleep 0.25
        [ -r "/proc/$pid/status" ] || break
        a=$(awk '$1 == "RssAnon:" { print $2 }' "/proc/$pid/status")
        f=$(awk '$1 == "RssFile:" { print $2 }' "/proc/$pid/status")
        [ -n "$a" ] && [ "$a" -gt "$anon" ] && anon=$a
        [ -n "$f" ] && [ "$f" -gt "$file" ] && file=$f
    done
    if [ -r "/proc/$pid/status" ]; then
        hwm=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$pid/status")
        pss=$(awk '$1 == "Pss:" { print $2 }' "/proc/$pid/smaps_rollup")
    fi
    # The runner ends on a terminate request; the peer is not asked twice.
    kill "$pid" 2> /dev/null
    for _ in $(seq 20); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    if [ "${hwm:-0}" -gt 0 ]; then
        echo "$hwm $anon $file $pss" >> "$WORK/$name.txt"
        printf "  %-11s peak %6.1f MB  anon %6.1f MB  file %6.1f MB  pss %6.1f MB\n" "$name" \
            "$(echo "$hwm / 1024" | bc -l)" "$(echo "$anon / 1024" | bc -l)" "$(echo "$file / 1024" | bc -l)" \
            "$(echo "$pss / 1024" | bc -l)"
    else
        echo "  $name ended before its time was up: not counted" >&2
    fi
}

for r in $(seq "$ROUNDS"); do
    echo "round $r"
    # The floor runs first in odd rounds and last in even ones.
    [ $((r % 2)) -eq 1 ] && measure floor "$WORK/floor_window"
    measure runner "$RUNNER" -game "$GAME" -playback "$WORK/start.rec"
    [ -n "$OLD" ] && measure old "$OLD" -game "$GAME" -playback "$WORK/start.rec"
    if [ $HAVE_LOVE = 1 ]; then
        measure love_empty love "$WORK/love_empty"
        measure love_text love "$WORK/love_text"
    fi
    [ $((r % 2)) -eq 0 ] && measure floor "$WORK/floor_window"
    # This round's ratios and shares above the floor (KB).
    last() { [ -s "$WORK/$1.txt" ] && tail -n 1 "$WORK/$1.txt" | cut -d' ' -f1; }
    if [ $HAVE_LOVE = 1 ] && [ -n "$(last runner)" ] && [ -n "$(last love_empty)" ]; then
        echo "$(last runner) $(last love_empty)" | awk '{ print $1 / $2 }' >> "$WORK/ratio.txt"
    fi
    if [ -n "$(last floor)" ]; then
        [ -n "$(last runner)" ] && echo $(($(last runner) - $(last floor))) >> "$WORK/share_runner.txt"
        [ $HAVE_LOVE = 1 ] && [ -n "$(last love_empty)" ] &&
            echo $(($(last love_empty) - $(last floor))) >> "$WORK/share_love.txt"
    fi
    if [ -n "$OLD" ] && [ -n "$(last runner)" ] && [ -n "$(last old)" ]; then
        echo "$(last runner) $(last old)" | awk '{ print $1 / $2 }' >> "$WORK/ratio_old.txt"
    fi
done

median() {
    sort -n | awk '{ a[NR] = $1 } END { if (NR) print NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
summary() {
    local file="$WORK/$1.txt"
    [ -s "$file" ] || return
    printf "  %-11s peak %6.1f MB  anon %6.1f MB  file %6.1f MB  pss %6.1f MB  (%d runs)\n" "$1" \
        "$(cut -d' ' -f1 "$file" | median | awk '{ print $1 / 1024 }')" \
        "$(cut -d' ' -f2 "$file" | median | awk '{ print $1 / 1024 }')" \
        "$(cut -d' ' -f3 "$file" | median | awk '{ print $1 / 1024 }')" \
        "$(cut -d' ' -f4 "$file" | median | awk '{ print $1 / 1024 }')" "$(wc -l < "$file")"
}
echo "== medians over $ROUNDS rounds, $RUN_SECONDS s each"
summary floor
summary runner
summary old
summary love_empty
summary love_text
[ -s "$WORK/ratio.txt" ] && echo "  runner peak / love_empty peak: median of per-round ratios $(median < "$WORK/ratio.txt")"
if [ -s "$WORK/share_runner.txt" ]; then
    runner_share=$(median < "$WORK/share_runner.txt")
    printf "  runner above the floor: %.1f MB (median of per-round differences)\n" "$(echo "$runner_share / 1024" | bc -l)"
    printf "  texture pages uploaded: %.1f MB\n" "$(echo "$TEXTURE_BYTES / 1048576" | bc -l)"
    if [ -s "$WORK/share_love.txt" ]; then
        love_share=$(median < "$WORK/share_love.txt")
        printf "  love_empty above the floor: %.1f MB\n" "$(echo "$love_share / 1024" | bc -l)"
        printf "  bound (textures + love's share): %.1f MB; runner's share / bound %.3f\n" \
            "$(echo "($TEXTURE_BYTES / 1024 + $love_share) / 1024" | bc -l)" \
            "$(echo "$runner_share / ($TEXTURE_BYTES / 1024 + $love_share)" | bc -l)"
    fi
fi
[ -s "$WORK/ratio_old.txt" ] && echo "  runner peak / old peak: median of per-round ratios $(median < "$WORK/ratio_old.txt")"
exit 0
