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
. "$here/compare_lib.sh"
compare_args 7 "$@"
bench=$build/bench/bench_ds
need_bench "$bench" bench_ds
earlier=
if [ -n "$3" ]; then
    earlier=$3/bench/bench_ds
    [ -x "$earlier" ] || { echo "no $earlier" >&2; exit 1; }
fi
need_command lua5.4 " (apt-get install lua5.4)"

compare_start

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

alternate ours lua

case_table "case (1e6 operations)" 1 0 "$([ -n "$earlier" ] && echo 1 || echo 0)"
