#!/bin/sh
# Fails, naming each file, when a C++ source differs from what .clang-format makes of it.
# Usage: scripts/check-format.sh [clang-format program]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
format="${1:-clang-format}"
files=$(find app core tree namelist fs tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
if report=$("$format" --style=file --dry-run --Werror $files 2>&1); then
    exit 0
fi
names=$(echo "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$names" ]; then
    echo "$names" | sed "s|^|not formatted (run: $format -i FILE): |"
else
    echo "$report" | head -5
fi
exit 1
