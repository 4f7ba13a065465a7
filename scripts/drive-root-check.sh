#!/bin/sh
# The Windows program on a drive's root, under Wine: a drive letter of the test's own (Y:)
# maps to a scratch tree. Parking "Y:\" records paths below the drive's root, and restoring
# "Y:/" brings the tree back exactly.
# Usage: scripts/drive-root-check.sh Fernwick.exe
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$1
export WINEPREFIX="${FERNWICK_WINEPREFIX:-$here/../build/windows/wineprefix}"
link="$WINEPREFIX/dosdevices/y:"
if [ -e "$link" ] || [ -L "$link" ]; then
    echo "drive Y: is already mapped in $WINEPREFIX"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -f "$link"; rm -rf "$scratch"' EXIT
tree="$scratch/tree"
mkdir -p "$tree/é/sub" "$tree/plain"
printf a >"$tree/é/sub/a.txt"
printf b >"$tree/plain/bé.txt"
printf c >"$tree/plain/c.txt"
snapshot() { (cd "$tree" && find . | LC_ALL=C sort && cat "é/sub/a.txt" "plain/bé.txt" plain/c.txt); }
before=$(snapshot)
ln -s "$tree" "$link"

fail() { echo "FAIL: $*"; exit 1; }
"$here/wine-run.sh" "$program" 'Y:\' >"$scratch/out" || fail "parking Y:\\ ended with $?: $(cat "$scratch/out")"
[ -f "$tree/~~~1" ] && [ -f "$tree/~~~2" ] || fail "not parked: $(cd "$tree" && find .)"
list=$(iconv -f UTF-16 -t UTF-8 <"$tree/~FileList~.txt" | tr -d '\r')
expected=$(printf '[Fernwick]\n1=plain\\bé.txt\n2=é\\sub\\a.txt\n[Fernwick folders]\n1 removed windows -=é\\sub\n2 removed windows -=é')
[ "$list" = "$expected" ] || fail "name list: $list"
"$here/wine-run.sh" "$program" 'Y:/' >"$scratch/out" || fail "restoring Y:/ ended with $?: $(cat "$scratch/out")"
[ "$(snapshot)" = "$before" ] || fail "tree after restoring: $(snapshot)"
echo "ok"
