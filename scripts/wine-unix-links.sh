#!/bin/sh
# Under Wine, a Unix symbolic link to a folder shows up as a folder with the reparse-point
# attribute and tag 0. The Windows program must treat it as a link: never walk through it,
# and never restore through it. Usage: scripts/wine-unix-links.sh <Windows program>
set -u
windows="$1"
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/fernwick-links.XXXXXX")
keep=1
trap '[ $keep = 0 ] && rm -rf "$work"' EXIT
fail() { echo "$1"; echo "kept: $work"; exit 1; }

mkdir -p "$work/outside" "$work/root/docs"
printf 'outside' > "$work/outside/$(printf 'caf\303\251.txt')"
printf 'inside' > "$work/root/docs/$(printf '\303\251t\303\251.txt')"
ln -s ../outside "$work/root/link"
winroot=$("$top/scripts/wine-run.sh" winepath -w "$work/root" 2>/dev/null | tr -d '\r')

# Parking: the file inside is parked; the one behind the link stays where it is.
out=$("$top/scripts/wine-run.sh" "$windows" "$winroot")
[ $? = 0 ] || fail "parking failed: $out"
[ -f "$work/outside/$(printf 'caf\303\251.txt')" ] || fail "parking went through the link: $(ls -R "$work")"
[ "$(cat "$work/root/~~~1")" = inside ] || fail "the file inside was not parked: $(ls -R "$work")"
[ ! -e "$work/root/~~~2" ] || fail "parking went through the link: $(ls -R "$work")"
echo "ok: parking does not walk through a Unix link"

# Restoring: an entry whose way leads through the link is refused; the placeholder stays.
rm -rf "$work/root/"*
ln -s ../outside "$work/root/link"
printf 'parked' > "$work/root/~~~1"
printf '\377\376' > "$work/root/~FileList~.txt"
printf '[Fernwick]\r\n1=link\\\303\274.txt\r\n' | iconv -f UTF-8 -t UTF-16LE >> "$work/root/~FileList~.txt"
out=$("$top/scripts/wine-run.sh" "$windows" "$winroot")
[ $? != 0 ] || fail "restoring through the link was not refused: $out"
[ ! -e "$work/outside/$(printf '\303\274.txt')" ] || fail "restoring wrote through the link"
[ "$(cat "$work/root/~~~1")" = parked ] || fail "the placeholder did not stay"
echo "ok: restoring does not write through a Unix link"

# A link to a file shows as that file, and a move of it would move the file it leads to: both
# stay, and parking says it could not park the link.
rm -rf "$work/root/"*
ln -s "../outside/$(printf 'caf\303\251.txt')" "$work/root/$(printf 'l\303\257nk')"
out=$("$top/scripts/wine-run.sh" "$windows" "$winroot")
[ $? != 0 ] || fail "parking a link to a file outside the tree ended as a success: $out"
[ "$(cat "$work/outside/$(printf 'caf\303\251.txt')")" = outside ] ||
  fail "parking moved the file behind a link: $(ls -R "$work")"
[ -L "$work/root/$(printf 'l\303\257nk')" ] || fail "the link did not stay: $(ls -R "$work")"
echo "ok: parking leaves a Unix link to a file, and the file it leads to, where they are"
keep=0
