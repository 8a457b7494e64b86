#!/bin/sh
# Runs the interpreter cases of bench_vm beside the same programs in Lua 5.4
# (compare_vm_lua.lua), alternately over several rounds in one run, and
# prints per case the median of ours, of Lua's and of the per-round ratio
# ours / Lua (CPU ms of one run of the program; below 1: ours is faster).
# Alternating keeps both sides under the same load on a shared machine;
# the side that runs first swaps from round to round.
# Usage: bench/compare_vm_lua.sh [rounds [build folder]]
# (default 7 rounds, build/release: a Release build without sanitizers).
# Debian's lua5.4 is needed: apt-get install lua5.4
set -e
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-7}
build=${2:-$here/../build/release}
bench=$build/bench/bench_vm
[ -x "$bench" ] || { echo "no $bench: build the bench_vm target first" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (apt-get install lua5.4)" >&2; exit 1; }
case $rounds in '' | *[!0-9]* | 0) echo "rounds must be a whole number above 0" >&2; exit 1 ;; esac

results=$(mktemp)
trap 'rm -f "$results"' EXIT

# A bench_vm run as rows: round, side, case, CPU ms. A case the benchmark
# skips (its program gave a wrong result) has an error column and no row.
# Each case runs alone: the CSV form wants the same counters in every row,
# and the cases count different things.
ours() {
    for case in BM_VMArithLoop BM_VMScriptCalls BM_VMInstanceStep BM_VMTextAppend BM_VMArrayFillSum BM_VMMapLookup; do
        # CSV rows: "name",iterations,real_time,cpu_time,time_unit,...,error_occurred,error_message
        "$bench" --benchmark_filter="^$case\$" --benchmark_format=csv 2>/dev/null |
            awk -F, -v round="$1" '$1 ~ /^"BM_VM/ && $4 != "" { gsub(/"/, "", $1); print round, "ours", $1, $4 }' >>"$results"
    done
}
lua() {
    lua5.4 "$here/compare_vm_lua.lua" | awk -v round="$1" '{ print round, "lua", $1, $2 }' >>"$results"
}

r=1
while [ "$r" -le "$rounds" ]; do
    if [ $((r % 2)) -eq 1 ]; then ours "$r"; lua "$r"; else lua "$r"; ours "$r"; fi
    echo "round $r of $rounds done" >&2
    r=$((r + 1))
done

awk '
function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{
    key = $1 SUBSEP $3
    ms[$2, key] = $4
    if (!($3 in seen)) { seen[$3] = 1; names[++count] = $3 }
    rounds[$1] = 1
}
END {
    printf "%-28s %10s %10s %10s %7s\n", "case (one run)", "ours ms", "lua ms", "ours/lua", "rounds"
    for (c = 1; c <= count; ++c) {
        name = names[c]; o = l = q = ""; n = 0
        for (r in rounds) {
            if (!(("ours", r SUBSEP name) in ms) || !(("lua", r SUBSEP name) in ms)) continue
            o = o " " ms["ours", r SUBSEP name]
            l = l " " ms["lua", r SUBSEP name]
            q = q " " ms["ours", r SUBSEP name] / ms["lua", r SUBSEP name]
            ++n
        }
        if (n == 0) { printf "%-28s %10s\n", name, "no result"; continue }
        printf "%-28s %10.2f %10.2f %10.3f %7d\n", name, median(o), median(l), median(q), n
    }
}' "$results"
