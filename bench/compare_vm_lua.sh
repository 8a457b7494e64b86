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
. "$here/compare_lib.sh"
compare_args 7 "$@"
bench=$build/bench/bench_vm
need_bench "$bench" bench_vm
need_command lua5.4 " (apt-get install lua5.4)"

compare_start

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

alternate ours lua

case_table "case (one run)" 2 1 0
