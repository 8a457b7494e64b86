#!/bin/sh
# Runs five of Ashen Drift's scripts as byte code beside their native
# compiled forms (bench_ashen_bytecode: the same runner, instances, tilemap
# and case tables on both sides), alternately over several rounds in one
# run, and prints per script the median of the byte code's time, of the
# native form's and of the per-round ratio byte code / native (CPU ms of
# 1,000 passes over the script's table; below 1: the byte code is faster).
# The side that runs first swaps from round to round.
# Usage: bench/compare_vm_native.sh [rounds [build folder]]
# (default 7 rounds, build/release: a Release build without sanitizers).
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/compare_lib.sh"
compare_args 7 "$@"
bench=$build/bench/bench_ashen_bytecode
need_bench "$bench" bench_ashen_bytecode

compare_start

# A run of one form as rows: round, side, script, CPU ms of 1,000 passes
# (the benchmark's µs of one). A script the benchmark skips has an error
# column and no row.
form() {
    # CSV rows: "name",iterations,real_time,cpu_time,time_unit,...
    "$bench" --benchmark_filter="^BM_Ashen$1/" --benchmark_format=csv 2>/dev/null |
        awk -F, -v round="$3" -v side="$2" '$1 ~ /^"BM_Ashen/ && $4 != "" {
            gsub(/"/, "", $1); sub(/^[^\/]*\//, "", $1); print round, side, $1, $4 }' >>"$results"
}
ours() { form ByteCode ours "$1"; }
native() { form Native native "$1"; }

alternate ours native

case_table "script (1,000 passes)" 2 1 0 native
