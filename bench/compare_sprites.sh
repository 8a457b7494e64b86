#!/bin/bash
# Runs the sprite scene in the runner (bench/bench_sprite_scene) and in the
# peer runtime (bench/love_sprites, Debian's `love`), alternately, under one
# virtual X server, and prints the medians over the rounds: frame time, CPU
# time and the main thread's CPU time per frame at each sprite count, the
# median over the rounds of each round's main-thread ratio (runner / peer),
# and the sprite count that holds 60 fps. The time from start to the first
# frame is bench/compare_start.sh's.
#
#   bench/compare_sprites.sh [ROUNDS]
# Environment: BUILD (default build/release: a Release build with
# -DENGINE_BENCH=ON), COUNTS (default 4000,12000,16000), SKIP_FIND60=1 to
# leave out the 60 fps search,
# ARGS (more options for both scenes, e.g. "--warmup 15 --frames 60"),
# SCRIPT=1 (the runner's sprites are instances stepped and drawn by byte
# code, beside the peer's Lua loop; BASE then runs with --script too),
# BASE (another build's bench_sprite_scene, e.g. one built from an older
# commit: it runs in each round too, and the runner's main thread is given
# against it as a median of per-round ratios as well).
# The peer is optional: without `love`, or with SKIP_PEER=1 (the runner
# against BASE alone), only our builds are measured.
set -u
cd "$(dirname "$0")/.."
ROUNDS=${1:-3}
BUILD=${BUILD:-build/release}
COUNTS=${COUNTS:-4000,12000,16000}
BENCH="$BUILD/bench/bench_sprite_scene"
BASE=${BASE:-}

case "$ROUNDS" in '' | *[!0-9]*) echo "compare_sprites.sh: ROUNDS must be a number" >&2; exit 2 ;; esac
if [ ! -x "$BENCH" ]; then
    echo "compare_sprites.sh: $BENCH not found: build with -DENGINE_BENCH=ON (make bench) or set BUILD" >&2
    exit 1
fi
if [ -n "$BASE" ] && [ ! -x "$BASE" ]; then
    echo "compare_sprites.sh: BASE=$BASE is not an executable" >&2
    exit 1
fi
command -v Xvfb > /dev/null || { echo "compare_sprites.sh: Xvfb is not installed" >&2; exit 1; }
HAVE_LOVE=1
command -v love > /dev/null || { HAVE_LOVE=0; echo "compare_sprites.sh: love is not installed: the peer is left out"; }
[ "${SKIP_PEER:-0}" = 1 ] && HAVE_LOVE=0

# The work folder and a virtual X server, both gone at exit.
. bench/virtual_display.sh 1920x1080

FIND60=--find60
[ "${SKIP_FIND60:-0}" = 1 ] && FIND60=
OURS=
[ "${SCRIPT:-0}" = 1 ] && OURS=--script

# Each output line is tagged with its round, so that the ratios pair the
# runs of one round.
tagged() { awk -v r="$1" '{ print; fflush() } $1 == "sprites" { print "round", r, $0 > "/dev/stderr" }'; }
ours() {
    echo "round $1: runner"
    "$BENCH" --counts "$COUNTS" $FIND60 $OURS ${ARGS:-} | tee -a "$WORK/runner.txt" | tagged "$1" 2>> "$WORK/runner_rounds.txt"
}
peer() {
    echo "round $1: love"
    love bench/love_sprites --counts "$COUNTS" $FIND60 ${ARGS:-} 2> /dev/null | tee -a "$WORK/love.txt" |
        tagged "$1" 2>> "$WORK/love_rounds.txt"
}
# The side that runs first swaps from round to round.
for r in $(seq "$ROUNDS"); do
    if [ $HAVE_LOVE = 1 ] && [ $((r % 2)) -eq 0 ]; then
        peer "$r"
        ours "$r"
    else
        ours "$r"
        [ $HAVE_LOVE = 1 ] && peer "$r"
    fi
    if [ -n "$BASE" ]; then
        echo "round $r: base"
        "$BASE" --counts "$COUNTS" $OURS ${ARGS:-} | tee -a "$WORK/base.txt" | tagged "$r" 2>> "$WORK/base_rounds.txt"
    fi
done

# Medians per count over the rounds (only the listed counts, not the
# search's own steps).
summary() {
    awk -v counts="$COUNTS" '
        BEGIN { n = split(counts, c, ","); for (i = 1; i <= n; ++i) want[c[i]] = 1 }
        function median(list,   a, k, i, j, t) {
            k = split(list, a, " ")
            for (i = 2; i <= k; ++i) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
        }
        $1 == "sprites" && ($2 in want) { f[$2] = f[$2] " " $4; u[$2] = u[$2] " " $8; m[$2] = m[$2] " " $10 }
        $1 == "sprites_at_60fps" { s = s " " $2 }
        END {
            for (i = 1; i <= n; ++i) if (c[i] in f) printf "  %6d sprites: frame %.2f ms, cpu %.2f ms, main thread %.2f ms\n", c[i], median(f[c[i]]), median(u[c[i]]), median(m[c[i]])
            if (s != "") printf "  sprites at 60 fps: %d\n", median(s)
        }' "$1"
}
# Median over the rounds of the runner's main-thread time divided by the
# other's in the same round, per count.
ratios() {
    awk -v counts="$COUNTS" -v name="$3" '
        BEGIN { n = split(counts, c, ","); for (i = 1; i <= n; ++i) want[c[i]] = 1 }
        function median(list,   a, k, i, j, t) {
            k = split(list, a, " ")
            for (i = 2; i <= k; ++i) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
        }
        { file = FILENAME == ARGV[1] ? 1 : 2 }
        $3 == "sprites" && ($4 in want) && !(($2, $4, file) in seen) { seen[$2, $4, file] = 1; m[file, $2, $4] = $12; rounds[$2] = 1 }
        END {
            for (i = 1; i <= n; ++i) {
                list = ""
                for (r in rounds) if ((1, r, c[i]) in m && (2, r, c[i]) in m && m[2, r, c[i]] > 0) list = list " " m[1, r, c[i]] / m[2, r, c[i]]
                if (list != "") printf "  %6d sprites: main thread runner / %s %.3f (median of %d rounds)\n", c[i], name, median(list), split(list, x, " ")
            }
        }' "$1" "$2"
}
echo "== medians over $ROUNDS rounds"
echo "runner:"; summary "$WORK/runner.txt"
[ $HAVE_LOVE = 1 ] && { echo "love:"; summary "$WORK/love.txt"; }
[ -n "$BASE" ] && { echo "base ($BASE):"; summary "$WORK/base.txt"; }
[ $HAVE_LOVE = 1 ] && ratios "$WORK/runner_rounds.txt" "$WORK/love_rounds.txt" love
[ -n "$BASE" ] && ratios "$WORK/runner_rounds.txt" "$WORK/base_rounds.txt" base

