#!/bin/sh
# Runs bench_gc_pause (collection pauses per step at 10,000, 100,000 and
# 1,000,000 live objects) beside the same loop in Lua 5.4 tables
# (compare_gc_lua.lua), alternately over several rounds, and prints
# per heap size and figure the median of ours, of Lua's and of the
# per-round ratio ours / Lua. The side that runs first swaps from round to
# round, so both run under the same load on a shared machine. Both sides
# read the same clock, the process's processor time (C's clock(), which
# Lua's os.clock calls; ours counts the worker thread too), so a loaded
# machine's waits for a processor count on neither side.
#   made_per_s       objects made per second of the loop (higher is better)
#   max_gc_pause_ms  longest per-step collection: ours DoGenerationalGC;
#                    Lua's collectgarbage("step") only, its collector also
#                    works while tables are made, which shows in the whole step
#   p99_gc_pause_ms  its 99th percentile
#   max_step_ms      longest whole step (collection and making)
#   p99_step_ms      its 99th percentile
#   main_*           the same three on the processor time of our game
#                    thread alone, without the worker's share (Lua's are
#                    its figures above: it has one thread)
# Usage: bench/compare_gc.sh [rounds [build folder]]
# (default 3 rounds, build/release: a Release build with the benchmarks).
# Debian's lua5.4 and python3 are needed.
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/compare_lib.sh"
compare_args 3 "$@"
bench=$build/bench/bench_gc_pause
need_bench "$bench" bench_gc_pause
need_command lua5.4 " (apt-get install lua5.4)"
need_command python3

sizes="10000 100000 1000000"
steps=200  # as the benchmark's iterations
compare_start

ours() {
    "$bench" --benchmark_format=json >"$json" 2>/dev/null
    python3 - "$json" "$1" >>"$results" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
for b in data["benchmarks"]:
    live = b["name"].split("/")[1]
    for key in ("made_per_s", "max_gc_pause_ms", "p99_gc_pause_ms", "max_step_ms", "p99_step_ms",
                "main_max_gc_pause_ms", "main_p99_gc_pause_ms", "main_max_step_ms"):
        print(sys.argv[2], "ours", live, key, b[key])
PY
}
lua() {
    for live in $sizes; do
        lua5.4 "$here/compare_gc_lua.lua" "$live" "$steps" |
            awk -v round="$1" -v live="$live" '{ print round, "lua", live, $1, $2 }' >>"$results"
    done
}

alternate ours lua

python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
values = {}
for rnd, side, live, key, value in rows:
    values.setdefault((int(live), key), {}).setdefault(side, {})[rnd] = float(value)
print(f"{'live':>8} {'figure':<20} {'ours':>14} {'lua':>14} {'ours/lua':>10} {'rounds':>7}")
for live in sorted({live for live, _ in values}):
    for key in ("made_per_s", "max_gc_pause_ms", "p99_gc_pause_ms", "max_step_ms", "p99_step_ms",
                "main_max_gc_pause_ms", "main_p99_gc_pause_ms", "main_max_step_ms"):
        ours = values.get((live, key), {}).get("ours", {})
        lua = values.get((live, key), {}).get("lua", {})
        both = sorted(set(ours) & set(lua))
        if not both:
            continue
        ratio = [ours[r] / lua[r] for r in both if lua[r] != 0]
        print(f"{live:>8} {key:<20} {statistics.median(ours[r] for r in both):>14.4f} "
              f"{statistics.median(lua[r] for r in both):>14.4f} "
              f"{statistics.median(ratio) if ratio else float('nan'):>10.3f} {len(both):>7}")
PY
