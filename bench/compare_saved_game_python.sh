#!/bin/sh
# Runs bench_saved_game (save and load of a running game of 10,000
# instances, each with its 64 fields and eight variables) and then Python 3
# doing the nearest plain work: pickle.dumps and pickle.loads of 10,000
# objects with the same fields and variables. Prints milliseconds of CPU
# time per save and per load and the ratio ours / Python (lower is better).
# Builds nothing.
# Usage: bench/compare_saved_game_python.sh [build folder]
# (default build/release: a Release build with the benchmarks).
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 1; }
[ -x "$build/bench/bench_saved_game" ] || { echo "no $build/bench/bench_saved_game" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/bench_saved_game" --benchmark_format=json >"$out" 2>/dev/null
python3 - "$out" <<'PY'
import json, pickle, sys, time

ours = {b["name"].split("/")[0]: b["cpu_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}

class Instance:
    pass

def world(count):
    instances = []
    for i in range(count):
        o = Instance()
        for f in range(64):
            setattr(o, "f%d" % f, float(i + f))
        o.variables = [("name %d" % i) if v % 4 == 3 else i * 0.5 + v for v in range(8)]
        instances.append(o)
    return instances

def cpu_ms(work, runs=5):
    best = None
    for _ in range(runs):
        start = time.process_time()
        work()
        spent = (time.process_time() - start) * 1000
        best = spent if best is None else min(best, spent)
    return best

instances = world(10000)
data = pickle.dumps(instances)
save = cpu_ms(lambda: pickle.dumps(instances))
load = cpu_ms(lambda: pickle.loads(data))
print("%-10s %10s %10s %8s" % ("", "ours ms", "python ms", "ratio"))
for name, key, theirs in (("save", "BM_GameSaveBuffer", save), ("load", "BM_GameLoadBuffer", load)):
    print("%-10s %10.1f %10.1f %8.2f" % (name, ours[key], theirs, ours[key] / theirs))
PY
