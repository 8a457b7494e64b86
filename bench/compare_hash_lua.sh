#!/bin/sh
# Text-key hash map against a Lua 5.4 table on the same work (10^6 keys:
# insert, then look-ups in insertion order and shuffled), in ns per key of
# CPU time. Runs bench_text_keys (median of 3 repetitions), and the Lua
# script beside this one when lua5.4 is installed (Debian: apt install
# lua5.4); without it, prints the engine's figures alone.
#
# Usage: bench/compare_hash_lua.sh [path/to/bench_text_keys]
# (default: build/release/bench/bench_text_keys, made by `make bench`).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/bench_text_keys}
if [ ! -x "$bench" ]; then
    echo "compare_hash_lua.sh: no benchmark at $bench (build with -DENGINE_BENCH=ON, or give its path)" >&2
    exit 1
fi

lua_out=$(mktemp)
trap 'rm -f "$lua_out"' EXIT
if command -v lua5.4 >/dev/null 2>&1; then
    lua5.4 "$here/compare_hash_lua.lua" > "$lua_out"
else
    echo "compare_hash_lua.sh: lua5.4 is not installed; engine figures only" >&2
fi

# One iteration handles 10^6 keys, so its time in ms is the time per key in ns.
"$bench" --benchmark_format=csv --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null |
awk -F, -v lua="$lua_out" '
    BEGIN {
        while ((getline line < lua) > 0) { split(line, f, " "); luans[f[1]] = f[2] }
        printf "%-44s %14s %14s\n", "case", "engine ns/key", "lua ns/key"
    }
    {
        name = $1; gsub(/"/, "", name)
        if (name !~ /_median$/) next
        sub(/_median$/, "", name); sub(/\/min_time:.*$/, "", name); sub(/^text_keys\//, "", name)
        split(name, part, "/")
        key = (part[1] == "insert") ? "insert" : part[1] "/" part[2]
        printf "%-44s %14.1f %14s\n", name, $4, (key in luans) ? luans[key] : "-"
    }'
