#!/bin/sh
# Sorting with a comparator written in the scripting language, beside Lua
# 5.4: bench_vm's BM_VMSortComparator (Array.prototype.sort of 100,000
# numbers with a byte-code comparator, the numbers copied in inside the
# timing) and compare_sort_lua.lua (table.sort of a copy of the same numbers
# with a Lua comparator). The sides alternate over several rounds, the one
# that runs first swapping each round; prints the median of ours, of Lua's
# and of the per-round ratio ours / Lua (CPU ms of one run; below 1: ours is
# faster).
# Usage: bench/compare_sort_lua.sh [rounds [build folder]]
# (default 7 rounds, build/release: a Release build with the benchmarks).
# Debian's lua5.4 is needed: apt-get install lua5.4
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/compare_lib.sh"
compare_args 7 "$@"
bench=$build/bench/bench_vm
need_bench "$bench" bench_vm
need_command lua5.4 " (apt-get install lua5.4)"

compare_start

# CSV rows: "name",iterations,real_time,cpu_time,...; a skipped case (its
# result was not sorted) has no CPU time and gives no row.
ours() {
    "$bench" --benchmark_filter='^BM_VMSortComparator$' --benchmark_format=csv 2>/dev/null |
        awk -F, -v round="$1" '$1 ~ /^"BM_VM/ && $4 != "" { gsub(/"/, "", $1); print round, "ours", $4 }' >>"$results"
}
lua() {
    lua5.4 "$here/compare_sort_lua.lua" | awk -v round="$1" '{ print round, "lua", $2 }' >>"$results"
}

alternate ours lua

python3 - "$results" <<'PY'
import statistics, sys
ms = {}
for line in open(sys.argv[1]):
    rnd, side, value = line.split()
    ms.setdefault(side, {})[rnd] = float(value)
both = sorted(set(ms.get("ours", {})) & set(ms.get("lua", {})))
if not both:
    print("no result")
    sys.exit(1)
ours = [ms["ours"][r] for r in both]
lua = [ms["lua"][r] for r in both]
ratio = [o / l for o, l in zip(ours, lua)]
print(f"{'case (one run)':<24} {'ours ms':>10} {'lua ms':>10} {'ours/lua':>10} {'rounds':>7}")
print(f"{'sort_comparator':<24} {statistics.median(ours):>10.2f} {statistics.median(lua):>10.2f} "
      f"{statistics.median(ratio):>10.3f} {len(both):>7}")
PY
