#!/bin/sh
# JSON decode against Python 3, cold and with the free on both sides: each
# round runs a fresh bench_json process for one decode of a 10 MB document
# and the destruction of what it made (BM_JsonDecodeFreeCold10MB, the
# process's CPU time), then a fresh Python process timing json.loads of the
# same bytes and the drop of its result (time.process_time, the process's
# CPU time), alternately: a loaded machine stretches wall time, not this.
# Then, once each, the warm figures of bench_json and bench_buffer beside
# Python's (the older table). Prints per round both times and the median of
# the per-round ratios ours / Python (below 1: faster than Python).
# Usage: bench/compare_data_python.sh [build folder] [rounds]
# (default build/release: a Release build with the benchmarks; 7 rounds).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
rounds=${2:-7}
command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 1; }
[ -x "$build/bench/bench_json" ] || { echo "no $build/bench/bench_json: build with -DENGINE_BENCH=ON" >&2; exit 1; }
[ -x "$build/bench/bench_buffer" ] || echo "no $build/bench/bench_buffer: the buffer figure is left out" >&2

doc=$(mktemp)
json_out=$(mktemp)
buffer_out=$(mktemp)
cold=$(mktemp)
trap 'rm -f "$doc" "$json_out" "$buffer_out" "$cold"' EXIT

# The document first, so both sides read the same bytes.
python3 "$here/compare_data_python.py" "$doc"
for r in $(seq "$rounds"); do
    ours=$(BENCH_JSON_FILE=$doc "$build/bench/bench_json" --benchmark_filter='^BM_JsonDecodeFreeCold10MB' \
        --benchmark_format=json 2>/dev/null |
        python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print("%.3f" % (b["cpu_time"] * {"ns":1e-6,"us":1e-3,"ms":1.0,"s":1e3}[b["time_unit"]]))')
    theirs=$(python3 "$here/compare_data_python.py" --cold "$doc")
    echo "round $r: json decode+free cold: ours $ours ms, python $theirs ms"
    echo "$ours $theirs" >>"$cold"
done
python3 - "$cold" <<'PY'
import statistics, sys
rows = [tuple(map(float, l.split())) for l in open(sys.argv[1])]
print("== cold json decode + free, 10 MB, %d rounds alternating" % len(rows))
print("ours median   %.1f ms" % statistics.median(r[0] for r in rows))
print("python median %.1f ms" % statistics.median(r[1] for r in rows))
print("ours / python (median of per-round ratios): %.3f" % statistics.median(r[0] / r[1] for r in rows))
PY

BENCH_JSON_FILE=$doc "$build/bench/bench_json" --benchmark_filter='^BM_JsonDecode10MB|^BM_JsonFree10MB|^BM_JsonEncode10MB' \
    --benchmark_format=json >"$json_out" 2>/dev/null || true
if [ -x "$build/bench/bench_buffer" ]; then
    "$build/bench/bench_buffer" --benchmark_filter=BM_BufferWriteRead10M --benchmark_format=json \
        >"$buffer_out" 2>/dev/null || true
fi
echo "== warm, once each (decode: our free outside the timing, Python's inside; the free alone beside)"
python3 "$here/compare_data_python.py" "$doc" "$json_out" "$buffer_out"
