#!/bin/sh
# Text-key hash map against a Lua 5.4 table on the same work (10^6 keys:
# insert, then look-ups in insertion order and shuffled), in ns per key of
# CPU time on both sides. Runs bench_text_keys and the Lua script beside
# this one (one run each) alternately over several rounds, the side that
# runs first swapping from round to round, and prints per case the median
# of ours, of Lua's and of the per-round ratios ours / Lua (below 1: ours
# is faster). Debian's lua5.4 is needed: apt-get install lua5.4
#
# Usage: bench/compare_hash_lua.sh [path/to/bench_text_keys [rounds]]
# (default: build/release/bench/bench_text_keys, made by `make bench`; 7
# rounds).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/bench_text_keys}
rounds=${2:-7}
if [ ! -x "$bench" ]; then
    echo "compare_hash_lua.sh: no benchmark at $bench (build with -DENGINE_BENCH=ON, or give its path)" >&2
    exit 1
fi
command -v lua5.4 >/dev/null || { echo "compare_hash_lua.sh: lua5.4 is not installed (apt-get install lua5.4)" >&2; exit 1; }
case $rounds in '' | *[!0-9]* | 0) echo "rounds must be a whole number above 0" >&2; exit 1 ;; esac

results=$(mktemp)
trap 'rm -f "$results"' EXIT

# Rows: round, side, case, ns per key. One iteration handles 10^6 keys, so
# its CPU time in ms is the time per key in ns.
ours() {
    "$bench" --benchmark_format=csv 2>/dev/null |
        awk -F, -v round="$1" '$1 ~ /^"text_keys/ {
            name = $1; gsub(/"/, "", name); sub(/\/min_time:.*$/, "", name); sub(/^text_keys\//, "", name)
            print round, "ours", name, $4 }' >>"$results"
}
lua() {
    lua5.4 "$here/compare_hash_lua.lua" 1 | awk -v round="$1" '{ print round, "lua", $1, $2 }' >>"$results"
}
for r in $(seq "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then ours "$r"; lua "$r"; else lua "$r"; ours "$r"; fi
done

awk '
    function median(a, n,   i, j, t) {
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $2 == "lua" { luans[$1 "," $3] = $4; next }
    { ourns[$1 "," $3] = $4; if (!($3 in seen)) { seen[$3] = 1; order[++cases] = $3 } }
    END {
        printf "%-44s %14s %14s %12s\n", "case", "ours ns/key", "lua ns/key", "ours / lua"
        for (c = 1; c <= cases; ++c) {
            name = order[c]
            split(name, part, "/")
            key = (part[1] == "insert") ? "insert" : part[1] "/" part[2]
            n = 0
            for (k in ourns) {
                split(k, rk, ",")
                if (rk[2] != name || !((rk[1] "," key) in luans)) continue
                ++n; o[n] = ourns[k]; l[n] = luans[rk[1] "," key]; q[n] = o[n] / l[n]
            }
            if (n == 0) continue
            printf "%-44s %14.1f %14.1f %12.3f\n", name, median(o, n), median(l, n), median(q, n)
        }
        printf "(medians over the rounds; the ratio is the median of the per-round ratios)\n"
    }' "$results"
