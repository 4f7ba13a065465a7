#!/bin/sh
# Builds the native program and runs it: scripts/run.sh [folder] [-test]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" native
# The build's own chatter would mix with the program's output: it goes to a log, which is
# shown when the build fails.
log="$top/build/run-build.log"
mkdir -p "$top/build"
if [ ! -x "$top/build/native/fernwick" ]; then
  echo "scripts/run.sh: building the native program (the first build takes a few minutes) ..." >&2
fi
if ! { (cd "$top" && cmake --preset native) && cmake --build "$top/build/native" --target fernwick; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "scripts/run.sh: the build failed; its whole output is in $log" >&2
  exit 1
fi
exec "$top/build/native/fernwick" "$@"
