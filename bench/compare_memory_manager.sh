#!/bin/bash
# Runs each case of bench_memory_manager for the memory manager and for
# glibc's malloc/free, alternately (one process per run, the order swapped
# every round), and prints per case the median time per operation of each
# and the median of the per-round ratios manager/malloc (below 1: faster
# than malloc).
#
#   bench/compare_memory_manager.sh [ROUNDS]
# Environment: BUILD (default build/release), FILTER (an extended regular
# expression over the case names, default all), MIN_TIME (seconds a run,
# default 0.3), BASE (another bench_memory_manager binary, e.g. one built
# from an older commit: its manager runs in the same rounds, and the medians
# of the per-round ratios old/malloc and new/old are printed too), CPUS (a CPU list for
# taskset, e.g. 2-5), CLOCK (real, the default, or cpu: the CPU time of all
# the threads, which a machine busy with other work disturbs less).
set -u
cd "$(dirname "$0")/.."
ROUNDS=${1:-9}
BUILD=${BUILD:-build/release}
FILTER=${FILTER:-.}
MIN_TIME=${MIN_TIME:-0.3}
BASE=${BASE:-}
CLOCK=${CLOCK:-real}
BENCH="$BUILD/bench/bench_memory_manager"

case "$ROUNDS" in '' | *[!0-9]* | 0) echo "compare_memory_manager.sh: ROUNDS must be a positive number" >&2; exit 2 ;; esac
[ -x "$BENCH" ] || { echo "compare_memory_manager.sh: $BENCH not found: build the bench_memory_manager target or set BUILD" >&2; exit 1; }
case "$CLOCK" in real) COLUMN=3 ;; cpu) COLUMN=4 ;; *) echo "compare_memory_manager.sh: CLOCK must be real or cpu" >&2; exit 2 ;; esac
[ -z "$BASE" ] || [ -x "$BASE" ] || { echo "compare_memory_manager.sh: BASE $BASE is not an executable" >&2; exit 1; }
PIN=()
if [ -n "${CPUS:-}" ]; then
    command -v taskset > /dev/null || { echo "compare_memory_manager.sh: CPUS needs taskset" >&2; exit 1; }
    PIN=(taskset -c "$CPUS")
fi

# The cases: every manager benchmark that has a malloc twin.
CASES=$("$BENCH" --benchmark_list_tests | grep '/manager' | grep -E -- "$FILTER")
[ -n "$CASES" ] || { echo "compare_memory_manager.sh: no case matches $FILTER" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# run BINARY CASE: prints the time per operation in ns on the chosen clock.
run() {
    local escaped
    escaped=$(printf '%s' "$2" | sed 's/[][().*+?^$|\\]/\\&/g')
    "${PIN[@]}" "$1" --benchmark_filter="^$escaped\$" --benchmark_min_time="$MIN_TIME" \
        --benchmark_format=csv 2> /dev/null | awk -F, -v column="$COLUMN" 'NR == 2 { print $column }'
}

for r in $(seq "$ROUNDS"); do
    echo "round $r of $ROUNDS" >&2
    while read -r name; do
        twin=${name/\/manager/\/malloc}
        key=$(printf '%s' "$name" | tr '/:' '__')
        # Swap who goes first every round, so a drift in the machine's load
        # falls on both alike.
        if [ $((r % 2)) = 1 ]; then order="new malloc base"; else order="base malloc new"; fi
        for who in $order; do
            case $who in
                new) run "$BENCH" "$name" >> "$WORK/$key.new" ;;
                malloc) run "$BENCH" "$twin" >> "$WORK/$key.malloc" ;;
                base) [ -n "$BASE" ] && run "$BASE" "$name" >> "$WORK/$key.base" ;;
            esac
        done
    done <<< "$CASES"
done

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratios() { paste -d' ' "$1" "$2" | awk '$1 > 0 && $2 > 0 { print $1 / $2 }'; }

echo "medians over $ROUNDS alternating rounds ($CLOCK ns per operation; ratio = median of per-round ratios)"
if [ -n "$BASE" ]; then
    printf '%-50s %9s %9s %9s %13s %10s %10s\n' case manager malloc "old mgr" manager/malloc old/malloc new/old
else
    printf '%-50s %9s %9s %13s\n' case manager malloc manager/malloc
fi
while read -r name; do
    key=$(printf '%s' "$name" | tr '/:' '__')
    m=$(median < "$WORK/$key.new")
    c=$(median < "$WORK/$key.malloc")
    ratio=$(ratios "$WORK/$key.new" "$WORK/$key.malloc" | median)
    if [ -n "$BASE" ]; then
        b=$(median < "$WORK/$key.base")
        oldratio=$(ratios "$WORK/$key.base" "$WORK/$key.malloc" | median)
        newold=$(ratios "$WORK/$key.new" "$WORK/$key.base" | median)
        printf '%-50s %9.2f %9.2f %9.2f %13.2f %10.2f %10.2f\n' "$name" "$m" "$c" "$b" "$ratio" "$oldratio" "$newold"
    else
        printf '%-50s %9.2f %9.2f %13.2f\n' "$name" "$m" "$c" "$ratio"
    fi
done <<< "$CASES"
