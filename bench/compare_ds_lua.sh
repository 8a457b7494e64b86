#!/bin/sh
# Runs the ds_map cases of bench_ds beside the same work in Lua 5.4 tables,
# on this machine. Usage: bench/compare_ds_lua.sh [build folder]
# (default build/release; a Release build without sanitizers).
# Debian's lua5.4 is needed: apt-get install lua5.4
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
bench=$build/bench/bench_ds
[ -x "$bench" ] || { echo "no $bench: build the bench_ds target first" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed (apt-get install lua5.4)" >&2; exit 1; }
"$bench" --benchmark_filter='BM_Map' --benchmark_format=console
lua5.4 "$here/compare_ds_lua.lua"
