#!/bin/sh
# Starts the tests' local HTTP server on 127.0.0.1, runs bench_http against
# it (200 GET requests of a 10-byte answer, all at once and one by one),
# then curl over the same 200 requests, in parallel (-Z) and one after the
# other in one process. Prints requests per second for each. Builds nothing.
# Usage: bench/compare_http_curl.sh [build folder]
# (default build/release: a Release build with the benchmarks).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is not installed" >&2; exit 1; }
[ -x "$build/bench/bench_http" ] || { echo "no $build/bench/bench_http" >&2; exit 1; }
out=$(mktemp)
ports=$(mktemp)
python3 -u "$here/../tests/net/data/http_server.py" >"$ports" 2>/dev/null &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$out" "$ports"' EXIT
while [ ! -s "$ports" ]; do sleep 0.1; done
url="http://127.0.0.1:$(head -n 1 "$ports")/ten"
HTTP_BENCH_URL=$url "$build/bench/bench_http" --benchmark_format=json >"$out" 2>/dev/null
python3 - "$out" "$url" <<'PY'
import json, subprocess, sys, time

ours = {b["name"].split("/")[0]: b["items_per_second"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
url = sys.argv[2]
glob = url + "?[1-200]"

def curl_rate(args, runs=3):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(["curl", "-s", "--no-progress-meter", "-o", "/dev/null"] + args + [glob], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rate = 200 / (time.perf_counter() - start)
        best = rate if best is None else max(best, rate)
    return best

rows = [
    ("200 at once", ours["BM_HttpGetParallel"], curl_rate(["-Z", "--parallel-max", "200"])),
    ("one by one", ours["BM_HttpGetOneByOne"], curl_rate([])),
]
print("%-12s %14s %14s %8s" % ("requests", "ours req/s", "curl req/s", "ours/curl"))
for name, a, b in rows:
    print("%-12s %14.0f %14.0f %8.2f" % (name, a, b, a / b))
PY
