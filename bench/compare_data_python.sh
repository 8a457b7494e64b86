#!/bin/sh
# Runs bench_buffer's write/read of 10,000,000 mixed values and bench_json's
# decode and encode of a 10 MB document, then Python 3 doing the same work
# (struct.pack_into/unpack_from one value at a time into a bytearray;
# json.loads/json.dumps of the same document, written to a temporary file
# that both sides read), and prints milliseconds per run and the ratio ours
# / Python (lower is better; below 1 is faster than Python). Builds
# nothing; a program that is not built is left out of the table.
# Usage: bench/compare_data_python.sh [build folder]
# (default build/release: a Release build with the benchmarks).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 1; }
[ -x "$build/bench/bench_json" ] || echo "no $build/bench/bench_json: the JSON figures are Python's only" >&2
[ -x "$build/bench/bench_buffer" ] || echo "no $build/bench/bench_buffer: the buffer figure is left out" >&2

doc=$(mktemp)
json_out=$(mktemp)
buffer_out=$(mktemp)
trap 'rm -f "$doc" "$json_out" "$buffer_out"' EXIT

# The document first, so both sides read the same bytes.
python3 "$here/compare_data_python.py" "$doc"
if [ -x "$build/bench/bench_json" ]; then
    BENCH_JSON_FILE=$doc "$build/bench/bench_json" --benchmark_format=json >"$json_out" 2>/dev/null || true
fi
if [ -x "$build/bench/bench_buffer" ]; then
    "$build/bench/bench_buffer" --benchmark_filter=BM_BufferWriteRead10M --benchmark_format=json \
        >"$buffer_out" 2>/dev/null || true
fi
python3 "$here/compare_data_python.py" "$doc" "$json_out" "$buffer_out"
