#!/bin/sh
# Runs the ds_map cases of bench_ds, and the finds called from a byte-code
# loop of bench_script_builtins (BM_ScriptMapRealKeyFind: a script's loop
# against Lua's loop), beside the same work in Lua 5.4 tables
# (compare_ds_lua.lua), alternately over several rounds in one run, and
# prints per case the median of ours, of Lua's and of the per-round ratio
# ours / Lua (CPU ms per 1,000,000 operations; below 1: ours is faster).
# Alternating keeps both sides under the same load on a shared machine;
# the side that runs first swaps from round to round.
# Usage: bench/compare_ds_lua.sh [rounds [build folder [earlier build folder]]]
# (default 7 rounds, build/release: a Release build without sanitizers).
# With an earlier build (of another commit) its bench_ds runs in every
# round too, and the table adds its median and the median per-round ratio
# ours / earlier.
# Debian's lua5.4 is needed: apt-get install lua5.4
set -e
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-7}
build=${2:-$here/../build/release}
bench=$build/bench/bench_ds
[ -x "$bench" ] || { echo "no $bench: build the bench_ds target first" >&2; exit 1; }
earlier=
if [ -n "$3" ]; then
    earlier=$3/bench/bench_ds
    [ -x "$earlier" ] || { echo "no $earlier" >&2; exit 1; }
fi
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (apt-get install lua5.4)" >&2; exit 1; }
case $rounds in '' | *[!0-9]* | 0) echo "rounds must be a whole number above 0" >&2; exit 1 ;; esac

results=$(mktemp)
trap 'rm -f "$results"' EXIT

# A bench_ds run, then the byte-code finds of bench_script_builtins beside
# it, as rows: round, side, case, CPU ms.
run() {
    # CSV rows: "name",iterations,real_time,cpu_time,time_unit,...
    for b in "$1" "$(dirname "$1")/bench_script_builtins"; do
        [ -x "$b" ] || continue
        "$b" --benchmark_filter='BM_Map|BM_ScriptMap' --benchmark_format=csv 2>/dev/null |
            awk -F, -v round="$2" -v side="$3" '$1 ~ /^"BM_(Script)?Map/ { gsub(/"/, "", $1); sub(/\/.*/, "", $1); print round, side, $1, $4 }' >>"$results"
    done
}
# Ours and the earlier build, each first in every other round.
ours() {
    if [ -z "$earlier" ]; then
        run "$bench" "$1" ours
    elif [ $(($1 / 2 % 2)) -eq 0 ]; then
        run "$bench" "$1" ours
        run "$earlier" "$1" earlier
    else
        run "$earlier" "$1" earlier
        run "$bench" "$1" ours
    fi
}
lua() {
    lua5.4 "$here/compare_ds_lua.lua" | awk -v round="$1" '{ print round, "lua", $1, $2 }' >>"$results"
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
    printf "%-28s %10s %10s %10s", "case (1e6 operations)", "ours ms", "lua ms", "ours/lua"
    if (withEarlier) printf " %10s %14s", "earlier ms", "ours/earlier"
    printf " %7s\n", "rounds"
    for (c = 1; c <= count; ++c) {
        name = names[c]; o = l = q = e = qe = ""; n = 0
        for (r in rounds) {
            if (!(("ours", r SUBSEP name) in ms) || !(("lua", r SUBSEP name) in ms)) continue
            if (withEarlier && !(("earlier", r SUBSEP name) in ms)) continue
            o = o " " ms["ours", r SUBSEP name]
            l = l " " ms["lua", r SUBSEP name]
            q = q " " ms["ours", r SUBSEP name] / ms["lua", r SUBSEP name]
            if (withEarlier) {
                e = e " " ms["earlier", r SUBSEP name]
                qe = qe " " ms["ours", r SUBSEP name] / ms["earlier", r SUBSEP name]
            }
            ++n
        }
        if (n == 0) continue
        printf "%-28s %10.1f %10.1f %10.3f", name, median(o), median(l), median(q)
        if (withEarlier) printf " %10.1f %14.3f", median(e), median(qe)
        printf " %7d\n", n
    }
}' withEarlier=$([ -n "$earlier" ] && echo 1 || echo 0) "$results"
