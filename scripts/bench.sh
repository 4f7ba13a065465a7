#!/bin/sh
# Parking and restoring runs against the path and relative floors; see scripts/bench.py.
# Usage: scripts/bench.sh [files] [--rounds R] [--no-strace] [--folder-share N] [--file-share N]
#                         [--per-folder N] [--depth D]
#   files: 20k (default), 100k, 1m or a number. Run by hand; not part of the tests.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cmake --preset native >/dev/null
cmake --build "$top/build/native" --target fernwick park_floor_tool restore_floor_tool \
    park_relative_floor_tool restore_relative_floor_tool rusage_tool >/dev/null
exec python3 "$top/scripts/bench.py" "$top/build/native" "$@"
