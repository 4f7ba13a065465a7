#!/bin/sh
# The manual page is clean roff on every output device and says what the README says: its
# switches, the files in the root folder and every exit status.
# Usage: scripts/check-manual.sh <fernwick.1> <README.md>
set -u
page="$1"; readme="$2"
status=0
fail() { echo "FAIL: $*"; status=1; }

for device in ps utf8 latin1 ascii; do
  warnings=$(groff -man -ww -z -T"$device" "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff -T$device: $warnings"
done
grep -n '@[A-Z_]*@' "$page" && fail "placeholders left unfilled"
grep -q '^\.TH FERNWICK 1 .*"Fernwick [0-9][0-9.]*"' "$page" || fail "no version in the title line"

text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
section() { printf '%s\n' "$text" | sed -n "/^$1\$/,/^[A-Z]/p"; }

codes=$(sed -n '/^### Exit status/,/^##/s/^| \([0-9a-z]*\) |.*/\1/p' "$readme")
[ "$(echo $codes | wc -w)" -ge 4 ] || fail "README's exit status table not found (got: $codes)"
for code in $codes; do
  section "EXIT STATUS" | grep -Eq "^ +$code( |\$)" || fail "exit status $code missing"
done

files=$(sed -n '/^## Files in the root folder/,/^## [^#]/s/^### .*`\(.*\)`.*/\1/p' "$readme")
[ "$(echo $files | wc -w)" -ge 2 ] || fail "README's file sections not found (got: $files)"
for file in $files; do
  section FILES | grep -qF "$file" || fail "file $file missing"
done

for switch in -test /test; do
  grep -q "^\`*Fernwick.exe.*$switch\|^fernwick.*$switch" "$readme" || fail "README's usage lacks $switch"
  section SYNOPSIS | grep -qF -- "$switch" || fail "switch $switch missing from the synopsis"
done
[ $status = 0 ] && echo "ok: $page"
exit $status
