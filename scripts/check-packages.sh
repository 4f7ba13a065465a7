#!/bin/sh
# Checks the packages scripts/package.sh made as a new user meets them: the Debian package's
# fields and files, its program unpacked into a scratch root and run on a small tree (parking,
# then restoring), its manual page, and the contents of the Windows zip.
# Usage: scripts/check-packages.sh [dist folder]
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
dist="${1:-$top/dist}"
version=$(sed -n 's/^project(Fernwick VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
deb="$dist/fernwick_${version}_amd64.deb"
zip="$dist/Fernwick-${version}-win64.zip"
work=$(mktemp -d "${TMPDIR:-/tmp}/fernwick-packages.XXXXXX")
status=0
fail() { echo "FAIL: $*"; status=1; }
trap 'if [ $status = 0 ]; then rm -rf "$work"; else echo "kept $work"; fi' EXIT

[ -n "$version" ] || { echo "no version in CMakeLists.txt"; exit 1; }
[ -f "$deb" ] || { echo "missing $deb (run scripts/package.sh)"; exit 1; }
[ -f "$zip" ] || { echo "missing $zip (run scripts/package.sh)"; exit 1; }

# The Debian package's control fields; the dependencies come from dpkg-shlibdeps.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = fernwick ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
field Maintainer | grep -q '^[^<]* <[^@>]*@[^>]*>$' || fail "Maintainer '$(field Maintainer)'"
field Depends | grep -q 'libc6 (>= ' || fail "Depends '$(field Depends)' lacks a versioned libc6"
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description has no long text"

expected="./usr/bin/fernwick
./usr/share/doc/fernwick/README.md
./usr/share/doc/fernwick/changelog.gz
./usr/share/doc/fernwick/copyright
./usr/share/man/man1/fernwick.1.gz"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$files" = "$expected" ] || fail "the package holds:
$files"

# Debian's own package checker, where it is installed (scripts/install-deps.sh installs it), at
# its most thorough: every tag it reports, down to the informational and pedantic ones, must be
# one explained here, as "tag: why it stays". None is at present.
explained_tags=""
if command -v lintian >/dev/null; then
  # As root lintian warns that it runs with root privileges; that line is no finding.
  if findings=$(lintian -E -I --pedantic --fail-on none "$deb" 2>&1); then
    tags=$(echo "$findings" | grep -v 'root privileges' | sed -n 's/^[EWIPXO]: [^ ]*: \([^ ]*\).*/\1/p' | sort -u)
    for tag in $tags; do
      echo "$explained_tags" | grep -q "^$tag:" ||
        fail "lintian reports $tag, which is not explained: $(echo "$findings" | grep " $tag")"
    done
  else
    fail "lintian could not check the package: $findings"
  fi
fi

# Unpacked into a scratch root, as dpkg would install it.
dpkg -x "$deb" "$work/root"
program="$work/root/usr/bin/fernwick"
file "$program" | grep -q ', stripped' || fail "the program is not stripped"
cmp -s "$work/root/usr/share/doc/fernwick/copyright" "$top/LICENSE" || fail "copyright is not LICENSE"
cmp -s "$work/root/usr/share/doc/fernwick/README.md" "$top/packaging/user/README.md" ||
  fail "the README is not the user's (packaging/user/README.md)"
gzip -dc "$work/root/usr/share/doc/fernwick/changelog.gz" | head -1 | grep -q "^fernwick ($version) " ||
  fail "changelog does not start with version $version"
gzip -dc "$work/root/usr/share/man/man1/fernwick.1.gz" > "$work/fernwick.1"
grep -q "\"Fernwick $version\"" "$work/fernwick.1" || fail "manual page does not say version $version"
"$top/scripts/check-manual.sh" "$work/fernwick.1" "$top/README.md" >/dev/null || fail "installed manual page"

# A small tree, parked and restored by the installed program.
mkdir -p "$work/master/docs" "$work/master/Ñandú/sub" "$work/master/plain"
printf 'one' > "$work/master/docs/Résumé.txt"
printf 'two' > "$work/master/Ñandú/sub/notes.txt"
printf 'three' > "$work/master/plain/ascii.txt"
cp -a "$work/master" "$work/tree"
run() { # expected status, arguments...
  expect="$1"; shift
  out=$("$program" "$@" 2>&1); got=$?
  [ "$got" = "$expect" ] || fail "fernwick $* exited $got, not $expect: $out"
}
run 0 "$work/tree" -test; [ "$out" = 1 ] || fail "test run before parking printed '$out'"
run 0 "$work/tree"
echo "$out" | grep -q '^Fernwick finished successfully\.$' || fail "parking printed: $out"
[ -f "$work/tree/~FileList~.txt" ] && [ -f "$work/tree/~~~1" ] && [ -f "$work/tree/~~~2" ] ||
  fail "parking left: $(cd "$work/tree" && find . | sort | tr '\n' ' ')"
[ ! -e "$work/tree/Ñandú" ] || fail "parking left the emptied folder Ñandú"
run 0 "$work/tree" -test; [ "$out" = 0 ] || fail "test run after parking printed '$out'"
run 0 "$work/tree"
echo "$out" | grep -q '^Fernwick finished successfully\.$' || fail "restoring printed: $out"
diff -r "$work/master" "$work/tree" >/dev/null || fail "restored tree differs: $(diff -r "$work/master" "$work/tree")"
run 6 "$work/tree" "$work/tree"

# The Windows zip: the program, README and licence in one folder.
top_folder="Fernwick-$version-win64"
entries=$(unzip -Z1 "$zip" | sort)
[ "$entries" = "$(printf '%s\n' Fernwick.exe LICENSE README.md | sed "s|^|$top_folder/|")" ] ||
  fail "the zip holds: $entries"
unzip -q "$zip" -d "$work/zip"
# Text files in the zip have CR LF line ends, for Notepad before Windows 10.
# The README is the user's, not the developers'.
for pair in packaging/user/README.md:README.md LICENSE:LICENSE; do
  source=${pair%%:*} text=${pair#*:}
  sed 's/$/\r/' "$top/$source" | cmp -s - "$work/zip/$top_folder/$text" ||
    fail "$text in the zip is not $source with CR LF line ends"
done
"$top/scripts/check-exe-resources.py" "$work/zip/$top_folder/Fernwick.exe" "$version" >/dev/null ||
  fail "Fernwick.exe in the zip: $("$top/scripts/check-exe-resources.py" "$work/zip/$top_folder/Fernwick.exe" "$version" | grep FAIL)"
"$top/scripts/check-imports.sh" "$work/zip/$top_folder/Fernwick.exe" >/dev/null ||
  fail "Fernwick.exe in the zip needs a DLL that Windows does not ship"

if [ $status = 0 ]; then
  echo "ok: $(basename "$deb") ($(stat -c %s "$deb") bytes), $(basename "$zip") ($(stat -c %s "$zip") bytes)"
fi
exit $status
