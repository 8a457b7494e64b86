#!/bin/sh
# The binary buffer as a script drives it, against Python 3: each round runs
# bench_script_builtins' BM_ScriptBufferWriteRead10M (a byte-code loop of
# 10,000,000 buffer_write calls, a seek, 10,000,000 buffer_read calls,
# summed) and Python's loop over struct.pack_into / unpack_from doing the
# same (buffer_write_read of compare_data_python.py), alternately, the side
# that runs first swapping from round to round. CPU time on both sides
# (Google Benchmark's cpu_time, Python's time.process_time), the buffer
# made and freed inside the timing on both. Prints per round both times
# and the median of ours, of Python's and of the per-round ratios ours /
# Python (below 1: faster than Python).
# Usage: bench/compare_buffer_python.sh [rounds [build folder]]
# (default 5 rounds, build/release: a Release build with the benchmarks).
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/compare_lib.sh"
compare_args 5 "$@"
bench=$build/bench/bench_script_builtins
need_bench "$bench" bench_script_builtins
need_command python3

compare_start

ours() {
    # CSV rows: "name",iterations,real_time,cpu_time,time_unit,...,error_occurred,error_message
    "$bench" --benchmark_filter='^BM_ScriptBufferWriteRead10M' --benchmark_format=csv 2>/dev/null |
        awk -F, -v round="$1" '$1 ~ /^"BM_Script/ && $4 != "" { print round, "ours", $4 }' >>"$results"
}
python() {
    python3 - "$here" <<'PY' | awk -v round="$1" '{ print round, "python", $1 }' >>"$results"
import sys, time
sys.path.insert(0, sys.argv[1])
from compare_data_python import buffer_write_read
start = time.process_time()
buffer_write_read()
print("%.3f" % ((time.process_time() - start) * 1000.0))
PY
}

alternate ours python quiet

awk "$awk_median"'
{ ms[$1, $2] = $3; rounds[$1] = 1 }
END {
    o = p = q = ""; n = 0
    for (r = 1; (r in rounds); ++r) {
        if (!((r, "ours") in ms) || !((r, "python") in ms)) continue
        printf "round %d: ours %.1f ms, python %.1f ms\n", r, ms[r, "ours"], ms[r, "python"]
        o = o " " ms[r, "ours"]; p = p " " ms[r, "python"]; q = q " " ms[r, "ours"] / ms[r, "python"]; ++n
    }
    if (n == 0) { print "no round gave both figures"; exit 1 }
    printf "buffer write+read 10M from a script: ours %.1f ms, python %.1f ms, ours/python %.3f (median of %d rounds)\n", median(o), median(p), median(q), n
}' "$results"
