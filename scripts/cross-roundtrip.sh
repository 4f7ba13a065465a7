#!/bin/sh
# A tree parked by one build comes back exactly when restored by the other, both ways round,
# empty folders included.
# Usage: scripts/cross-roundtrip.sh <native program> <Windows program>
set -u
native="$1"; windows="$2"
top=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$native" ] || { echo "skipped: no native build at $native (build the native preset first)"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/fernwick-cross.XXXXXX")
keep=1
trap '[ $keep = 0 ] && rm -rf "$work"' EXIT

python3 - "$work/master" <<'PY'
import os, sys
root = sys.argv[1]
names = ["docs/R\u00e9sum\u00e9.txt", "\u00d1and\u00fa/sub/notes.txt", "\u00e9/ lead \u00e9.txt",
         "\u00e9/'single \u00e9'", "\u00e9/;semi=eq[br]\u00e9", "\U0001F600/\u4e2d\u6587.txt",
         "plain/ascii.txt", "\u00fc/plain.txt", "\u00e9\u00e9/deep/er/est/\u00e9.bin"]
for i, name in enumerate(names):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(bytes(range(256)) * i + name.encode())
# Empty folders: parking records and removes them, and the other build makes them again.
for folder in ["empty", "\u00e9mpty \u00e9/inner", "plain/empty inside"]:
    os.makedirs(os.path.join(root, folder))
PY

run() { # program root -> output; fails the script on a non-zero status
  if [ "$1" = "$windows" ]; then
    # The Windows program takes a Windows path; Wine names the Linux side through a drive.
    winpath=$("$top/scripts/wine-run.sh" winepath -w "$2" 2>/dev/null | tr -d '\r')
    out=$("$top/scripts/wine-run.sh" "$windows" "$winpath")
  else
    out=$("$1" "$2")
  fi
  status=$?
  [ $status = 0 ] || { echo "$1 $2 exited with $status: $out"; exit 1; }
}
# Each build leaves a copy of itself while parking and deletes only its own copy when restoring.
compare() {
  rm -f "$work/tree/fernwick" "$work/tree/Fernwick.exe"
  diff -r "$work/master" "$work/tree" || { echo "tree differs after $1"; exit 1; }
  [ "$(cd "$work/master" && find . | sort)" = "$(cd "$work/tree" && find . | sort)" ] ||
    { echo "names differ after $1"; exit 1; }
}

for order in "$native $windows" "$windows $native"; do
  set -- $order
  rm -rf "$work/tree"; cp -a "$work/master" "$work/tree"
  run "$1" "$work/tree"
  [ -f "$work/tree/~FileList~.txt" ] || { echo "no name list after parking with $1"; exit 1; }
  run "$2" "$work/tree"
  compare "parking with $1 and restoring with $2"
  echo "ok: parked by $(basename "$1"), restored by $(basename "$2")"
done
keep=0
