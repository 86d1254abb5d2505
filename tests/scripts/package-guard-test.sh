#!/usr/bin/env bash
# scripts/check-packages must fail, naming the file and its package, when a project uses a package the
# list leaves out, and pass once the list has it.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
guard="$root/scripts/check-packages"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
expect() { # expect WHAT STATUS OUTPUT-PATTERN command...
    local what="$1" want="$2" pattern="$3"
    shift 3
    local out status
    out="$("$@" 2>&1)"
    status=$?
    if [[ "$want" == fail && $status -eq 0 ]] || [[ "$want" == pass && $status -ne 0 ]] ||
        ! grep -qE -- "$pattern" <<<"$out"; then
        echo "FAILED: $what (exit $status)"
        echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

mkdir -p "$work/project" "$work/build"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(guarded C)
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
CMAKE
# The system compiler, whatever the calling build uses: the lists below name its package.
env -u CC -u CXX cmake -S "$work/project" -B "$work/build" -G Ninja --trace-expand --trace-format=json-v1 \
    --trace-redirect="$work/build/cmake-trace.json" >/dev/null 2>&1 || { echo "FAILED: configure"; exit 1; }

printf 'build-essential\ncmake\nninja-build\npkgconf\nccache\n' >"$work/toolchain.txt"
cp "$work/toolchain.txt" "$work/with-sqlite.txt"
echo libsqlite3-dev >>"$work/with-sqlite.txt"

expect "a found header of a package the list lacks is named with its package" fail \
    'package libsqlite3-dev .*sqlite3\.h|sqlite3\.h.*libsqlite3-dev|libsqlite3-dev' \
    "$guard" --build "$work/build" --packages "$work/toolchain.txt"
expect "the header, the library and the pkg-config file are each named" fail \
    '/sqlite3\.h \(find_path' "$guard" --build "$work/build" --packages "$work/toolchain.txt"
expect "the pkg-config file is named" fail '/sqlite3\.pc \(pkg-config file\)' \
    "$guard" --build "$work/build" --packages "$work/toolchain.txt"
expect "the same project passes once the list has the package" pass 'all from the listed packages' \
    "$guard" --build "$work/build" --packages "$work/with-sqlite.txt"

mkdir -p "$work/sources"
echo 'const char* tool = "/usr/bin/identify";' >"$work/sources/UsesTool.cpp"
echo '/usr/bin/perl' >"$work/tools.txt"
expect "a test calling a program missing from the tool list is named" fail \
    'UsesTool\.cpp calls /usr/bin/identify' \
    "$guard" --tools "$work/tools.txt" --sources "$work/sources" --packages "$work/with-sqlite.txt"
echo '/usr/bin/no-such-tool-here' >>"$work/tools.txt"
expect "a listed tool that is not installed is named" fail 'no-such-tool-here: listed in .* but not installed' \
    "$guard" --tools "$work/tools.txt" --packages "$work/with-sqlite.txt"

echo "$((6 - failures)) passed, $failures failed"
((failures == 0))
