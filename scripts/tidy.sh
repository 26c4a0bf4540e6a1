#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: bugprone and performance checks) over the C++ sources of src/
# with the compile commands of build/, builds first so the generated moc files exist, and prints
# each finding once with a count per check at the end.
# Usage: scripts/tidy.sh [REPORT]   writes the findings and counts to REPORT as well;
#        TIDY_ONLY=REGEX limits the run to the sources whose path matches, TIDY_JOBS to N at once.
# Exits 0 when clean or when the machine has no clang-tidy, 1 when there are findings.
# Not part of scripts/test.sh: a full run takes minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-}"

. scripts/llvm-tool.sh
tidy="$(llvm_tool clang-tidy "${CLANG_TIDY:-}")"
if [ -z "$tidy" ]; then
    echo "tidy: clang-tidy is not installed (Debian package clang-tidy): skipped"
    exit 0
fi

scripts/build.sh >/dev/null

jobs="${TIDY_JOBS:-$(nproc)}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# The compile database also lists the tests, tools and moc files: only src/ is checked here.
python3 -c '
import json, re, sys
for entry in json.load(open("build/compile_commands.json")):
    f = entry["file"]
    if "/src/" in f and "/build/" not in f and f.endswith(".cpp") and re.search(sys.argv[1], f):
        print(f)
' "${TIDY_ONLY:-.}" | sort -u |
    # The named-text tables are longer than clang'"'"'s default nesting limit for an array initialiser.
    xargs -r -n 4 -P"$jobs" "$tidy" -p build --quiet --extra-arg=-fbracket-depth=1024 >"$log" 2>/dev/null || true

# A header's finding comes once from every source that includes it: each is kept once.
findings="$(grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): .*\[[^]]+\]$' "$log" |
    sed "s|^$PWD/||" | sort -u || true)"
if [ -z "$findings" ]; then
    echo "tidy: no findings"
    [ -n "$out" ] && echo "no findings" >"$out"
    exit 0
fi
summary="$(printf '%s\n' "$findings" | sed 's/.*\[\([^]]*\)\]$/\1/' | tr ',' '\n' | sort | uniq -c | sort -rn)"
report="$(
    echo "clang-tidy findings in src/ ($(printf '%s\n' "$findings" | wc -l) in all), by check:"
    printf '%s\n' "$summary"
    echo
    printf '%s\n' "$findings" | sed 's/^\(.*\)\[\([^]]*\)\]$/\2\t\1/' | sort -s -t$'\t' -k1,1 |
        awk -F'\t' '$1 != last { print ""; print "== " $1; last = $1 } { print "  " $2 }'
)"
printf '%s\n' "$report"
[ -n "$out" ] && printf '%s\n' "$report" >"$out"
exit 1
