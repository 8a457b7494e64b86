#!/bin/sh
# Runs the object runtime's JSON, sort and string benchmarks beside Node.js
# doing the same work (compare_js_node.js), alternately over several rounds,
# and prints per figure the median of ours, of Node's and of the per-round
# ratio ours / Node (milliseconds per run; lower is better, a ratio of 3
# means three times Node's time). Alternating keeps both sides under the
# same load on a shared machine; the side that runs first swaps from round
# to round.
#   json_parse             JSON.parse of a 1 MB document, our collection of
#                          its objects inside the timing (Node's collector
#                          runs inside its own)
#   json_stringify         JSON.stringify of the same records, their arrays
#                          engine arrays on our side (JSON arrays there;
#                          an Array object is written as a JSON object),
#                          so both write the same records (ours in the
#                          spaced form, so its text is longer)
#   array_sort_comparator  the same 100,000 numbers copied into an array
#                          and sorted with a comparator written in the
#                          script language (bench_vm's BM_VMSortComparator:
#                          a byte-code comparator), the copy inside the
#                          timing on both sides
#   string_append          10,000 appends with the byte-code + to a local
#                          text, its length read at the end (bench_vm)
#   string_append_read_length  the same, the length read after every append
#   string_concat          10,000 appends through String.prototype.concat
#                          (s = "".concat(s, piece): see bench_js_objects)
#   string_wrapper_256k    new String(s).length of a 256 KB text (ours: the
#                          first wrapper of the text, whose index names are
#                          all made anew)
# A benchmark that reports an error, or is not built, is left out.
# Usage: bench/compare_js_node.sh [rounds [build folder]]
# (default 5 rounds, build/release: a Release build with the benchmarks).
# Debian's nodejs and python3 are needed.
set -e
here=$(cd "$(dirname "$0")" && pwd)
. "$here/compare_lib.sh"
compare_args 5 "$@"
objects=$build/bench/bench_js_objects
vm=$build/bench/bench_vm
need_bench "$objects" bench_js_objects
need_command node " (apt-get install nodejs)"
need_command python3
[ -x "$vm" ] || echo "no $vm: the append and sort figures are left out" >&2

compare_start

# One benchmark program's figures as "round ours name ms" lines; a benchmark
# that reports an error is left out.
run_bench() {
    "$1" --benchmark_filter="$2" --benchmark_format=json >"$json" 2>/dev/null || true
    python3 - "$json" "$3" >>"$results" <<'PY'
import json, sys
names = {"BM_JsonParse1MB": "json_parse", "BM_JsonStringify1MB": "json_stringify",
         "BM_VMSortComparator": "array_sort_comparator", "BM_StringConcatLoop": "string_concat",
         "BM_VMTextAppend": "string_append", "BM_VMTextAppendReadLength": "string_append_read_length",
         "BM_FirstStringWrapper256KB": "string_wrapper_256k"}
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
try:
    data = json.load(open(sys.argv[1]))
except ValueError:
    sys.exit(0)
for b in data.get("benchmarks", []):
    name = b["name"].split("/")[0]
    if name in names and not b.get("error_occurred"):
        print(sys.argv[2], "ours", names[name], b["real_time"] * scale[b["time_unit"]])
PY
}
ours() {
    run_bench "$objects" 'BM_Json|BM_StringConcat|BM_FirstStringWrapper' "$1"
    [ ! -x "$vm" ] || run_bench "$vm" 'BM_VMText|BM_VMSortComparator' "$1"
}
node_side() {
    node "$here/compare_js_node.js" | awk -v round="$1" '{ print round, "node", $1, $2 }' >>"$results"
}

alternate ours node_side

python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
values = {}
for rnd, side, key, value in rows:
    values.setdefault(key, {}).setdefault(side, {})[rnd] = float(value)
print(f"{'figure (ms per run)':<26} {'ours':>12} {'node':>12} {'ours/node':>10} {'rounds':>7}")
for key in ("json_parse", "json_stringify", "array_sort_comparator", "string_append",
            "string_append_read_length", "string_concat", "string_wrapper_256k"):
    ours, node = values.get(key, {}).get("ours", {}), values.get(key, {}).get("node", {})
    both = sorted(set(ours) & set(node))
    if not both:
        print(f"{key:<26} {'-':>12} {'-':>12} {'-':>10} {0:>7}")
        continue
    ratio = [ours[r] / node[r] for r in both if node[r] != 0]
    print(f"{key:<26} {statistics.median(ours[r] for r in both):>12.3f} {statistics.median(node[r] for r in both):>12.3f} "
          f"{statistics.median(ratio) if ratio else float('nan'):>10.2f} {len(both):>7}")
PY
