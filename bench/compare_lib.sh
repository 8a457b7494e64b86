# Sourced by the comparison scripts after they set `here` (this folder).

# compare_args DEFAULT_ROUNDS [rounds [build folder]]: sets rounds and build.
compare_args() {
    rounds=${2:-$1}
    build=${3:-$here/../build/release}
}

# need_bench PROGRAM TARGET: stops unless the benchmark program is built.
need_bench() {
    [ -x "$1" ] || { echo "no $1: build the $2 target first" >&2; exit 1; }
}

# need_command NAME [HINT]: stops unless the peer's command is there.
need_command() {
    command -v "$1" >/dev/null || { echo "$1 is not installed$2" >&2; exit 1; }
}

# compare_start: checks rounds; $results and $json are temporary files
# removed on exit.
compare_start() {
    case $rounds in '' | *[!0-9]* | 0) echo "rounds must be a whole number above 0" >&2; exit 1 ;; esac
    results=$(mktemp)
    json=$(mktemp)
    trap 'rm -f "$results" "$json"' EXIT
}

# alternate OURS PEER [quiet]: calls `OURS round` and `PEER round` for every
# round, the one that runs first swapping from round to round so both run
# under the same load; says on stderr when a round is done unless quiet.
alternate() {
    r=1
    while [ "$r" -le "$rounds" ]; do
        if [ $((r % 2)) -eq 1 ]; then "$1" "$r"; "$2" "$r"; else "$2" "$r"; "$1" "$r"; fi
        [ -n "$3" ] || echo "round $r of $rounds done" >&2
        r=$((r + 1))
    done
}

# The median of a space-separated list of numbers, for awk programs.
awk_median='
function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
'

# case_table HEADER DECIMALS SHOW_MISSING WITH_EARLIER [PEER]: prints from
# $results (rows: round, side, case, ms; side ours, the peer (lua unless
# PEER names another) and, with WITH_EARLIER=1, earlier) per case the median
# of ours, of the peer's and of the per-round ratio ours / peer, with the
# earlier build's median and ours / earlier when asked. A case with no round
# of both sides says "no result" when SHOW_MISSING=1.
case_table() {
    awk "$awk_median"'
{
    key = $1 SUBSEP $3
    ms[$2, key] = $4
    if (!($3 in seen)) { seen[$3] = 1; names[++count] = $3 }
    rounds[$1] = 1
}
END {
    num = "%10." decimals "f"
    printf "%-28s %10s %10s %10s", header, "ours ms", peer " ms", "ours/" peer
    if (withEarlier) printf " %10s %14s", "earlier ms", "ours/earlier"
    printf " %7s\n", "rounds"
    for (c = 1; c <= count; ++c) {
        name = names[c]; o = l = q = e = qe = ""; n = 0
        for (r in rounds) {
            if (!(("ours", r SUBSEP name) in ms) || !((peer, r SUBSEP name) in ms)) continue
            if (withEarlier && !(("earlier", r SUBSEP name) in ms)) continue
            o = o " " ms["ours", r SUBSEP name]
            l = l " " ms[peer, r SUBSEP name]
            q = q " " ms["ours", r SUBSEP name] / ms[peer, r SUBSEP name]
            if (withEarlier) {
                e = e " " ms["earlier", r SUBSEP name]
                qe = qe " " ms["ours", r SUBSEP name] / ms["earlier", r SUBSEP name]
            }
            ++n
        }
        if (n == 0) {
            if (showMissing) printf "%-28s %10s\n", name, "no result"
            continue
        }
        printf "%-28s " num " " num " %10.3f", name, median(o), median(l), median(q)
        if (withEarlier) printf " " num " %14.3f", median(e), median(qe)
        printf " %7d\n", n
    }
}' header="$1" decimals="$2" showMissing="$3" withEarlier="$4" peer="${5:-lua}" "$results"
}
