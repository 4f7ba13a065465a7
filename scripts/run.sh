#!/bin/sh
# Builds the native program and runs it: scripts/run.sh [folder] [-test]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" native
(cd "$top" && cmake --preset native >/dev/null)
cmake --build "$top/build/native" --target fernwick >/dev/null
exec "$top/build/native/fernwick" "$@"
