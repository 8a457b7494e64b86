#!/bin/sh
# Runs bench_gc (the generational collector in a steady loop of 100,000
# live objects and 10,000 new ones per step) beside the same loop in Lua
# 5.4 tables (compare_gc_lua.lua), alternately over several rounds, and
# prints per figure the median of ours, of Lua's and of the per-round ratio
# ours / Lua. Alternating keeps both sides under the same load on a shared
# machine; the side that runs first swaps from round to round.
#   made_per_s       objects made per second of the loop (higher is better)
#   max_gc_pause_ms  longest per-step collection on the main thread: ours
#                    DoGenerationalGC (wall clock), Lua collectgarbage("step")
#                    (os.clock, Lua's only sub-second clock); goal: 2 ms
#   mean_gc_pause_ms its mean
#   max_step_ms      longest whole step (collection and making; Lua's own
#                    incremental collector also works while tables are made)
# Usage: bench/compare_gc.sh [rounds [build folder]]
# (default 5 rounds, build/release: a Release build with the benchmarks).
# Debian's lua5.4 and python3 are needed.
set -e
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-5}
build=${2:-$here/../build/release}
bench=$build/bench/bench_gc
[ -x "$bench" ] || { echo "no $bench: build the bench_gc target first" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (apt-get install lua5.4)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 1; }
case $rounds in '' | *[!0-9]* | 0) echo "rounds must be a whole number above 0" >&2; exit 1 ;; esac

results=$(mktemp)
json=$(mktemp)
trap 'rm -f "$results" "$json"' EXIT

ours() {
    "$bench" --benchmark_format=json >"$json" 2>/dev/null
    python3 - "$json" "$1" >>"$results" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
for b in data["benchmarks"]:
    for key in ("made_per_s", "max_gc_pause_ms", "mean_gc_pause_ms", "max_step_ms"):
        print(sys.argv[2], "ours", key, b[key])
PY
}
lua() {
    lua5.4 "$here/compare_gc_lua.lua" 400 | awk -v round="$1" '{ print round, "lua", $1, $2 }' >>"$results"
}

r=1
while [ "$r" -le "$rounds" ]; do
    if [ $((r % 2)) -eq 1 ]; then ours "$r"; lua "$r"; else lua "$r"; ours "$r"; fi
    echo "round $r of $rounds done" >&2
    r=$((r + 1))
done

python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
values = {}
for rnd, side, key, value in rows:
    values.setdefault(key, {}).setdefault(side, {})[rnd] = float(value)
print(f"{'figure':<18} {'ours':>14} {'lua':>14} {'ours/lua':>10} {'rounds':>7}")
for key in ("made_per_s", "max_gc_pause_ms", "mean_gc_pause_ms", "max_step_ms"):
    ours, lua = values.get(key, {}).get("ours", {}), values.get(key, {}).get("lua", {})
    both = sorted(set(ours) & set(lua))
    if not both:
        continue
    ratio = [ours[r] / lua[r] for r in both if lua[r] != 0]
    print(f"{key:<18} {statistics.median(ours[r] for r in both):>14.4f} {statistics.median(lua[r] for r in both):>14.4f} "
          f"{statistics.median(ratio) if ratio else float('nan'):>10.3f} {len(both):>7}")
PY
