#!/usr/bin/env bash
# scripts/deps on a machine whose package source cannot be reached: it names the missing packages and
# the command that installs them, and exits non-zero before anything else runs.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
fake="$(mktemp -d)"
trap 'rm -rf "$fake"' EXIT
# Every listed package is installed except pgdbf and gcab; the package source answers with an error.
cat >"$fake/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
case "$last" in pgdbf|gcab) exit 1 ;; *) printf 'install ok installed' ;; esac
FAKE
cat >"$fake/apt-get" <<'FAKE'
#!/bin/sh
echo "E: Failed to fetch: Temporary failure resolving the package source" >&2
exit 100
FAKE
chmod +x "$fake/dpkg-query" "$fake/apt-get"
out="$(PATH="$fake:$PATH" "$root/scripts/deps" 2>&1)"
status=$?
failures=0
check() {
    if grep -qE -- "$1" <<<"$out"; then echo "ok: $2"; else echo "FAILED: $2"; failures=$((failures + 1)); fi
}
if ((status != 0)); then echo "ok: exits non-zero"; else echo "FAILED: exited 0"; failures=$((failures + 1)); fi
check 'Missing packages: .*pgdbf.*gcab|Missing packages: .*gcab.*pgdbf' "names the missing packages"
check 'apt-get update && apt-get .* install .*pgdbf' "says how to install them"
echo "$out" | sed 's/^/    /'
echo "$((3 - failures)) passed, $failures failed"
((failures == 0))
