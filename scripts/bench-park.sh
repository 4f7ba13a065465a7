#!/bin/sh
# Times, on one scratch tree: a parking run, the bare enumerate-rename-append floor, and a
# test run. Usage: [FOLDER_SHARE=n] scripts/bench-park.sh [scale]  (scale 1: 20,000 files in
# 2,000 folders, a third of them localized; scale 10: ten times that). Run by hand; not part
# of the tests.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
scale="${1:-1}"
cmake --preset native >/dev/null
cmake --build "$top/build/native" --target fernwick park_floor_tool >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/fernwick-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work/master" "$scale" "${FOLDER_SHARE:-0}" <<'PY'
import os, sys
# A third of the files have a localized name. With FOLDER_SHARE=n, every n-th folder has a
# localized name too, so all of its files leave and the emptied folder is removed.
root, scale, folder_share = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
folders, per_folder, k = 2000 * scale, 10, 0
for f in range(folders):
    localized_folder = folder_share and f % folder_share == 0
    name = f"d\u00e9{f:06d}" if localized_folder else f"d{f:06d}"
    path = os.path.join(root, f"g{f % (50 * scale):03d}", name)
    os.makedirs(path, exist_ok=True)
    for i in range(per_folder):
        k += 1
        fname = f"f\u00fc{i}.txt" if k % 3 == 0 else f"f{i}.txt"
        with open(os.path.join(path, fname), "w") as out:
            out.write("x" * 64)
PY

count() { find "$1" -type f | wc -l; }
localized() { find "$1" -type f | LC_ALL=C grep -c '[^ -~]' || true; }
echo "tree: $(count "$work/master") files, $(find "$work/master" -type d | wc -l) folders, $(localized "$work/master") localized"

# Best of three fresh copies for each; the copy is not timed.
measure() {
  label="$1"; shift
  best=""
  for round in 1 2 3; do
    rm -rf "$work/tree"; cp -a "$work/master" "$work/tree"; sync
    start=$(date +%s%N)
    "$@" "$work/tree" >/dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$label: $best ms"
}
park() { "$top/build/native/fernwick" "$1"; }
floor() { "$top/build/native/park_floor_tool" "$1"; }
testrun() { "$top/build/native/fernwick" -test "$1"; }
measure "parking run" park;   p=$best
measure "floor      " floor;  f=$best
measure "test run   " testrun
echo "parking / floor = $(python3 -c "print(round($p / max($f, 1), 2))")"
