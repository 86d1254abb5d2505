#!/usr/bin/env bash
# scripts/bench over a tree of stand-in benchmark programs: every ratio line lands in the figures file
# with its program and the load, the table lists the ratios over 1.0 largest first, and a benchmark
# whose sides differ, or that fails, is named under the benchmarks that stopped.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/bench"
fake() {
    printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/tree/bench/$1"
    chmod +x "$work/tree/bench/$1"
}
fake bench_fast 'echo "BM_Ours 10 ns"; echo "ratio quick-one 0.500"'
fake bench_slow 'echo "ratio slower-a 1.700"; echo "ratio slower-b 1.200"; echo "ratio even 1.000"'
fake bench_differ 'echo "BM_Ours ERROR OCCURRED: '"'"'the sides differ: 3 days against 4'"'"'"'
fake bench_crash '[[ "$ORQUIL_BENCH_FULL" == 1 ]] && exit 3; echo "ratio never 0.1"'
fake bench_args 'echo "ratio args-$1 0.900"'
ORQUIL_BENCH_BUILT=1 ORQUIL_BENCH_TREE="$work/tree" ORQUIL_BENCH_OUT="$work/figures.txt" \
    "$root/scripts/bench" --repeat >"$work/run.log" 2>&1
status=$?
failures=0
expect() {
    if ! grep -qE -- "$2" "$work/figures.txt"; then
        echo "FAILED: $1 (no line matching: $2)"
        failures=$((failures + 1))
    else
        echo "ok: $1"
    fi
}
[[ $status -eq 0 ]] || { echo "FAILED: scripts/bench exit status $status"; cat "$work/run.log"; failures=$((failures + 1)); }
expect "a ratio line carries its program and the load" '^bench_fast quick-one 0\.500 load=[0-9.]+$'
expect "the programs get the arguments given" '^bench_args args---repeat 0\.900 load='
expect "the table lists a ratio over 1.0" '^\| `slower-a` \| `bench_slow` \| 1\.700 \| [0-9.]+ \|$'
expect "a benchmark whose sides differ is named" '^- bench_differ: ERROR OCCURRED: .the sides differ: 3 days against 4'
expect "a failing benchmark is named" '^- bench_crash: exit status 3'
table="$(sed -n '/^# Ratios over 1.0/,/^# Benchmarks that stopped/p' "$work/figures.txt")"
if grep -qE 'quick-one|`even`' <<<"$table"; then
    echo "FAILED: the table holds ratios of at most 1.0"; failures=$((failures + 1))
fi
if [[ "$(grep -n 'slower-a\|slower-b' <<<"$table" | cut -d: -f2- | head -1)" != *slower-a* ]]; then
    echo "FAILED: the largest ratio is not first"; failures=$((failures + 1))
fi
if ((failures)); then
    cat "$work/figures.txt"
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
