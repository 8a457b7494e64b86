#!/bin/bash
# Runs the particle update at 100,000 live particles in the runner
# (BM_ParticleUpdate/100000 of bench/bench_particles) and in the peer
# runtime (bench/love_particles, Debian's `love`, under a virtual X server:
# its particle systems need a texture), alternately, and prints the medians
# over the rounds of each one's ns per particle per update and the median of
# the per-round ratios (runner / peer). Both sides time the same updates
# with the process's CPU clock (the benchmark's process CPU time, the
# peer's os.clock()), and the side that runs first swaps every round.
#
#   bench/compare_particles.sh [ROUNDS]
# Environment: BUILD (default build/release: a Release build with
# -DENGINE_BENCH=ON), OTHER (a second bench_particles, e.g. of an older
# commit, run in the same alternation and compared with BUILD's),
# COUNT (default 100000).
set -u
cd "$(dirname "$0")/.."
ROUNDS=${1:-7}
BUILD=${BUILD:-build/release}
COUNT=${COUNT:-100000}
BENCH="$BUILD/bench/bench_particles"
OTHER=${OTHER:-}

case "$ROUNDS" in '' | *[!0-9]* | 0) echo "compare_particles.sh: ROUNDS must be a positive number" >&2; exit 2 ;; esac
case "$COUNT" in '' | *[!0-9]* | 0) echo "compare_particles.sh: COUNT must be a positive number" >&2; exit 2 ;; esac
for b in "$BENCH" $OTHER; do
    if [ ! -x "$b" ]; then
        echo "compare_particles.sh: $b not found: build bench_particles with -DENGINE_BENCH=ON (make bench) or set BUILD" >&2
        exit 1
    fi
done
command -v love > /dev/null || { echo "compare_particles.sh: love is not installed (apt-get install love)" >&2; exit 1; }
command -v Xvfb > /dev/null || { echo "compare_particles.sh: Xvfb is not installed" >&2; exit 1; }

# The work folder and a virtual X server, both gone at exit.
. bench/virtual_display.sh 640x480

# ns per particle of one run of a bench_particles binary (the counter is
# seconds per particle in the JSON output).
runner_ns() {
    "$1" --benchmark_filter="^BM_ParticleUpdate/$COUNT/process_time\$" --benchmark_format=json 2> /dev/null |
        awk -F: '/"ns_per_particle"/ { gsub(/[ ,]/, "", $2); printf "%.2f\n", $2 * 1e9 }'
}

peer_ns() {
    love bench/love_particles --count "$COUNT" 2> /dev/null | awk '$1 == "particles" { print $6 }'
}

# The side that runs first swaps from round to round, so both meet the same
# load and the same warm caches.
for r in $(seq "$ROUNDS"); do
    other=
    if [ $((r % 2)) -eq 1 ]; then
        ours=$(runner_ns "$BENCH")
        peer=$(peer_ns)
        [ -n "$OTHER" ] && other=$(runner_ns "$OTHER")
    else
        [ -n "$OTHER" ] && other=$(runner_ns "$OTHER")
        peer=$(peer_ns)
        ours=$(runner_ns "$BENCH")
    fi
    if [ -z "$ours" ] || [ -z "$peer" ] || { [ -n "$OTHER" ] && [ -z "$other" ]; }; then
        echo "compare_particles.sh: round $r gave no figure (runner '$ours', love '$peer', other '$other')" >&2
        exit 1
    fi
    line="round $r: runner $ours ns, love $peer ns"
    [ -n "$OTHER" ] && line="$line, other $other ns"
    echo "$line"
    echo "$ours $peer ${other:-0}" >> "$WORK/rounds.txt"
done

awk -v other="$OTHER" -v count="$COUNT" '
    function median(a, n,   i, j, t) {
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { ++n; ours[n] = $1; peer[n] = $2; ratio[n] = $1 / $2; alt[n] = $3; vs[n] = $3 > 0 ? $1 / $3 : 0 }
    END {
        printf "== medians over %d rounds, %d particles, ns per particle per update\n", n, count
        printf "runner: %.2f\nlove:   %.2f\nrunner / love (median of per-round ratios): %.3f\n", median(ours, n), median(peer, n), median(ratio, n)
        if (other != "") printf "other:  %.2f\nrunner / other (median of per-round ratios): %.3f\n", median(alt, n), median(vs, n)
    }' "$WORK/rounds.txt"
