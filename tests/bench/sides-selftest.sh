#!/usr/bin/env bash
# Runs the benchmarks with sides made to differ on purpose: each must stop with its reason and print
# no ratio, while the pairs that agree print theirs.
set -uo pipefail
program="$1"
out="$("$program" --benchmark_min_time=0.001 2>&1)"
failures=0
has() { if grep -qE -- "$2" <<<"$out"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi; }
hasnt() { if grep -qE -- "$2" <<<"$out"; then echo "FAILED: $1"; failures=$((failures + 1)); else echo "ok: $1"; fi; }
has "equal counts keep their ratio" '^ratio agreeing-counts [0-9.]+$'
has "pictures within the tolerance keep their ratio" '^ratio close-pictures [0-9.]+$'
has "files of the same bytes keep their ratio" '^ratio same-files [0-9.]+$'
has "means within their share keep their ratio" '^ratio close-means [0-9.]+$'
for kind in count bytes picture size file mean; do
    hasnt "a wrong $kind leaves its ratio out" "^ratio wrong-$kind "
done
has "a wrong count says what differs" "ERROR OCCURRED: 'the sides differ: days counted 0 against 365'"
has "wrong bytes say where they start" "ERROR OCCURRED: 'the sides differ: the names listed from byte 20 of 25'"
has "a wrong picture gives its distance and the tolerance" \
    "ERROR OCCURRED: 'the sides differ: the developed pictures by up to 900 \(at most 256 allowed\) at [0-9.]+ dB \(at least 60.0 wanted\)'"
has "a wrong mean gives both and the share allowed" \
    "ERROR OCCURRED: 'the sides differ: the mean green 120.0 against 186.0 \(at most 8 % apart\)'"
has "a wrong size gives both" "ERROR OCCURRED: 'the sides differ: the thumbnails 160 x 120 against 160 x 107'"
has "a file that cannot be read is named" \
    "ERROR OCCURRED: 'the sides differ: the unpacked sidecar /.*/never-written.xmp cannot be read'"
if ((failures)); then
    echo "$out"
    exit 1
fi
