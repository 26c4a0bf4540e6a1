#!/usr/bin/env bash
# Checks that every C++ file of src/, tests/ and tools/ is formatted as .clang-format says.
# Changes nothing: lists the files that differ and fails when there is one.
# To format a file: clang-format -i FILE (version 14, as the style was checked with).
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/llvm-tool.sh
formatter="$(llvm_tool clang-format "${CLANG_FORMAT:-}")"
if [ -z "$formatter" ]; then
    echo "check-format: clang-format is not installed (Debian package clang-format)" >&2
    exit 2
fi

# Batches of files per call; each differing line is reported as FILE:LINE:COL: ... [-Wclang-format-violations],
# so the names are taken from those lines. Any other failure (a broken .clang-format) fails too.
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
status=0
find src tests tools -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 -r -n 40 -P"$(nproc)" "$formatter" --dry-run --Werror >"$report" 2>&1 || status=$?
differing="$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: .*clang-format-violations.*$/\1/p' "$report" | sort -u)"
if [ "$status" -ne 0 ] && [ -z "$differing" ]; then
    echo "check-format: $formatter failed:" >&2
    head -20 "$report" >&2
    exit 2
fi

if [ -n "$differing" ]; then
    count="$(printf '%s\n' "$differing" | wc -l)"
    echo "check-format: $count file(s) differ from .clang-format ($("$formatter" --version | head -1)):"
    printf '    %s\n' $differing
    exit 1
fi
echo "check-format: every C++ file matches .clang-format"
