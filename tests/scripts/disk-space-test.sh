#!/usr/bin/env bash
# scripts/test on a disk too small for its tree: it says what the build takes, stops with a clear
# message and builds nothing.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
fake="$(mktemp -d)"
trap 'rm -rf "$fake"' EXIT
# One gigabyte free, nothing built yet; a configure or a build would leave its mark.
cat >"$fake/df" <<'FAKE'
#!/bin/sh
printf 'Avail\n1048576\n'
FAKE
cat >"$fake/du" <<'FAKE'
#!/bin/sh
printf '0\t%s\n' "$3"
FAKE
for tool in cmake ninja; do
    printf '#!/bin/sh\necho ran >>"%s/ran"\n' "$fake" >"$fake/$tool"
done
chmod +x "$fake"/*
out="$(env -u CI -u ORQUIL_SANITIZE -u ORQUIL_TSAN PATH="$fake:$PATH" "$root/scripts/test" 2>&1)"
status=$?
failures=0
check() {
    if grep -qE -- "$1" <<<"$out"; then echo "ok: $2"; else echo "FAILED: $2"; failures=$((failures + 1)); fi
}
if ((status != 0)); then echo "ok: exits non-zero"; else echo "FAILED: exited 0"; failures=$((failures + 1)); fi
check 'takes about [0-9]+ GB; it needs [0-9]+ GB more and 1 GB are free' "says what the build needs"
check 'not enough free disk space .* free [0-9]+ GB more' "says how much to free"
if [[ -e "$fake/ran" ]]; then echo "FAILED: configured or built"; failures=$((failures + 1)); else echo "ok: built nothing"; fi
echo "$out" | sed 's/^/    /'
echo "$((4 - failures)) passed, $failures failed"
((failures == 0))
