#!/usr/bin/env bash
# scripts/check-layers must fail on a copy of the sources with one planted upward include or link,
# naming the file and line, and pass on the copy as it is.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
checker="$root/scripts/check-layers"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# What the checker reads, without build trees or history: the sources, the CMakeLists files and the
# order. Pictures, corpora and resources stay behind, so each case copies a fifth as much.
mkdir "$work/base"
for entry in "$root"/* "$root"/.ci; do
    [[ -e "$entry" && ! -f "$entry/CMakeCache.txt" ]] || continue
    (cd "$root" && find "${entry#"$root"/}" -type f \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.c' \
        -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.inc' -o -name '*.inl' -o -name '*.ipp' \
        -o -name CMakeLists.txt -o -path docs/layers.md \) -print0 | xargs -0 -r cp -a --parents -t "$work/base")
done

# case NAME STATUS OUTPUT-PATTERN PLANT: runs PLANT in a fresh copy, then the checker on it.
case_() {
    local what="$1" want="$2" pattern="$3" plant="$4"
    local tree="$work/tree" out status
    rm -rf "$tree"
    # Links, not copies: a plant writes a new file in place of the one it changes (sed -i, append).
    cp -al "$work/base" "$tree"
    (cd "$tree" && eval "$plant") || { echo "FAILED: $what (could not plant)"; failures=$((failures + 1)); return; }
    out="$("$checker" --root "$tree" 2>&1)"
    status=$?
    if [[ "$want" == fail && $status -ne 1 ]] || [[ "$want" == pass && $status -ne 0 ]] ||
        ! grep -qE -- "$pattern" <<<"$out"; then
        echo "FAILED: $what (exit $status)"
        echo "$out" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

# A line appended to a file, written as a new file so the shared copy stays as it was; the pattern
# then expects that line's number.
append() { { cat "$1" && echo "$2"; } >"$1.new" && mv "$1.new" "$1"; }
last_line() { wc -l <"$work/base/$1" | awk '{print $1 + 1}'; }

case_ "the sources as they are keep the order" pass 'keep the order of docs/layers.md' 'true'
case_ "generated files in a build tree are not read" pass 'keep the order' \
    'mkdir -p build-x/core && touch build-x/CMakeCache.txt && echo "#include \"app/COrquilApp.h\"" >build-x/core/Generated.h'
case_ "core including imaging is named with its line" fail \
    "^core/Table\.h:$(last_line core/Table.h): includes \"imaging/CDIB\.h\": \`imaging/\` \(imaging\) stands above \`core/\`" \
    'append core/Table.h "#include \"imaging/CDIB.h\""'
case_ "browser including app is named with its line" fail \
    '^browser/CThumbnail\.cpp:1: includes "app/COrquilApp\.h"' \
    'sed -i "1i #include \"app/COrquilApp.h\"" browser/CThumbnail.cpp'
case_ "a relative include is resolved beside the file" fail \
    "^core/Table\.h:$(last_line core/Table.h): includes \"\.\./imaging/CDIB\.h\": \`imaging/\`" \
    'append core/Table.h "#include \"../imaging/CDIB.h\""'
case_ "an angled include of our own header is resolved from the root" fail \
    "^core/Table\.h:$(last_line core/Table.h): includes \"imaging/CDIB\.h\"" \
    'append core/Table.h "#include <imaging/CDIB.h>"'
case_ "a quoted include found nowhere is refused" fail \
    "^core/Table\.h:$(last_line core/Table.h): cannot place the include: \"CDIB\.h\" is neither beside the file" \
    'append core/Table.h "#include \"CDIB.h\""'
case_ "an include into the test folders is refused" fail \
    "^core/Table\.h:$(last_line core/Table.h): includes tests/support/TestSupport\.h of the test folders" \
    'append core/Table.h "#include \"tests/support/TestSupport.h\""'
case_ "a source outside every folder of the order is named" fail '^newfolder/Thing\.h: lies in no folder' \
    'mkdir newfolder && echo "#pragma once" >newfolder/Thing.h'
link_up='sed -i "s/DEPS core platform_registry platform_lang/& filemodel/" options/CMakeLists.txt && grep -q "platform_lang filemodel" options/CMakeLists.txt'
case_ "a link up the order is named" fail \
    '^options/CMakeLists\.txt:[0-9]+: `app_options` links `filemodel`, which does not stand below it' "$link_up"
case_ "the loop a link up the order makes is named" fail 'link loop: (app_options -> filemodel -> app_options|filemodel -> app_options -> filemodel)' "$link_up"
case_ "a loop among test targets is named" fail 'link loop: (orquil_)?test_support -> (orquil_)?test_support -> ' \
    'append tests/CMakeLists.txt "target_link_libraries(orquil_test_support PUBLIC test_support)"'
case_ "a library missing from the order is named" fail '^core/CMakeLists\.txt:[0-9]+: `core_extra` has no row' \
    'append core/CMakeLists.txt "orquil_add_library(core_extra SOURCES Extra.cpp DEPS core)"'
case_ "a folder whose libraries stand apart in the order is refused" fail \
    'docs/layers\.md:[0-9]+: `platform/base/` also stands on line' \
    'sed -i "s#^| \`orquil-elevated-registry\` | \`app/\` |#| \`orquil-elevated-registry\` | \`platform/base/\` |#" docs/layers.md'
case_ "a top-level folder whose libraries lie in two bands is refused" fail \
    'docs/layers\.md:[0-9]+: `app/frames/` stands apart from the rest of `app/` \(line [0-9]+\), with `sync/` between them' \
    'sed -i "s#^| \`app_vocabulary\` | \`core/vocabulary/\` |#| \`app_vocabulary\` | \`app/vocabulary/\` |#" docs/layers.md'

if ((failures)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
