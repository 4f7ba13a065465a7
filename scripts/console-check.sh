#!/bin/sh
# What the program does on a terminal and on an interrupt, checked from outside as a user
# sees it, for the native program or, through scripts/wine-run.sh, the Windows one:
# - on a terminal (script(1) gives it one) "-test" ends its digit with a line end and a run
#   draws a progress line that is gone before the summary; through a pipe "-test" prints the
#   bare digit and a run prints no progress;
# - an interrupt (SIGTERM; for the Windows program SIGINT, which Wine hands to the console's
#   handler as Ctrl-C) stops a parking run with its message and status, and the next run puts
#   the tree back exactly.
# Usage: scripts/console-check.sh PROGRAM        (a .exe runs under Wine)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
command -v script >/dev/null 2>&1 || { echo "skipped: script(1) is missing"; exit 77; }
case "$program" in
  *.exe) run() { "$here/wine-run.sh" "$program" "$@"; }; interrupted=$((995 % 256)) ;;
  *) run() { "$program" "$@"; }; interrupted=130 ;;
esac
export LC_ALL=C.UTF-8
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The tree is named relative to the scratch folder: a Windows program takes "/tmp/..." for a
# switch.
cd "$scratch"
tree=tree
fail() { echo "FAIL: $*"; exit 1; }

# Enough localized files that a run is still under way when the interrupt arrives.
folder=0
while [ $folder -lt 30 ]; do
    mkdir -p "$tree/dé$folder"
    (cd "$tree/dé$folder" && touch $(seq -f 'f%g.txt' 1 100))
    folder=$((folder + 1))
done
mkdir -p "$tree/plain" && printf k >"$tree/plain/kept.txt"
snapshot() { (cd "$tree" && find . | LC_ALL=C sort && cat plain/kept.txt); }
before=$(snapshot)

# What a terminal shows, with Wine's cursor sequences (hide, show) left out.
on_terminal() {
    printf '%s ' "$@" >"$scratch/command"
    script -qec "$(cat "$scratch/command")" /dev/null | sed 's/\x1b\[?25[hl]//g'
}
shell_words() { for word in "$@"; do printf "'%s' " "$word"; done; }

# -test: a line end on a terminal, the bare digit through a pipe.
case "$program" in
  *.exe) runner="$(shell_words "$here/wine-run.sh" "$program")" ;;
  *) runner="$(shell_words "$program")" ;;
esac
shown=$(on_terminal "$runner" -test "$tree" | tr -d '\r' | od -An -c | tr -s ' ')
[ "$shown" = " 1 \\n" ] || fail "-test on a terminal showed:$shown"
run -test "$tree" >"$scratch/digit"
[ "$(od -An -c "$scratch/digit" | tr -s ' ')" = " 1" ] || fail "-test through a pipe: $(cat "$scratch/digit")"

# Progress on a terminal, erased before the summary; none through a pipe.
on_terminal "$runner" "$tree" >"$scratch/terminal"
grep -q 'Parking: ' "$scratch/terminal" || fail "no progress on a terminal: $(cat "$scratch/terminal")"
lines=$(tr '\r' '\n' <"$scratch/terminal")
echo "$lines" | sed 's/^\x1b\[K//' |
    grep -q '^Parked 3,000 files into 3,000 placeholders; removed 30 empty folders\.$' ||
    fail "no summary on its own line: $(cat "$scratch/terminal")"
# Just before the summary the line is erased: overwritten by blanks and a carriage return,
# or (Wine's console) cleared by the summary's first sequence.
before_summary=$(echo "$lines" | grep -B1 'Parked 3,000' | head -1)
echo "$lines" | grep -q "$(printf '^\033')\\[KParked 3,000" ||
    [ -z "$(echo "$before_summary" | tr -d ' ')" ] ||
    fail "progress not erased: $(cat "$scratch/terminal")"
# A test run on the parked tree prints 0 and tells the terminal why; a pipe gets the digit alone.
on_terminal "$runner" -test "$tree" >"$scratch/terminal"
grep -q 'its tree is parked' "$scratch/terminal" || fail "-test on a parked tree: $(cat "$scratch/terminal")"
run -test "$tree" >"$scratch/digit" 2>&1
[ "$(cat "$scratch/digit")" = 0 ] || fail "-test on a parked tree through a pipe: $(cat "$scratch/digit")"
run "$tree" >"$scratch/out" 2>"$scratch/err" || fail "restoring ended with $?: $(cat "$scratch/out")"
[ "$(tr -d '\r' <"$scratch/err")" = "Restored 3,000 files; none left parked." ] ||
    fail "through a pipe, standard error held: $(cat "$scratch/err")"
[ "$(snapshot)" = "$before" ] || fail "the tree did not come back"

# An interrupt while a parking run is under way. A background job of this script starts with
# SIGINT ignored, which the native program keeps ignoring: it gets SIGTERM. Wine hands only
# SIGINT to the console's handler, whatever the start left.
case "$program" in
  *.exe) "$here/wine-run.sh" "$program" "$tree" >"$scratch/out" 2>"$scratch/err" & signal=INT ;;
  *) "$program" "$tree" >"$scratch/out" 2>"$scratch/err" & signal=TERM ;;
esac
child=$!
# Until the list is there, or the run has ended without it (the status check below fails).
while [ ! -e "$tree/~FileList~.txt" ] && kill -0 $child 2>/dev/null; do :; done
kill -$signal $child
status=0
wait $child || status=$?
[ $status -eq $interrupted ] || fail "interrupted run ended with $status: $(cat "$scratch/out")"
tr -d '\r' <"$scratch/out" | grep -q '^Fernwick interrupted: run it again to finish\.$' ||
    fail "no interrupt message: $(cat "$scratch/out")"
[ -e "$tree/~Parking~.txt" ] || fail "no mark of the interrupted parking run"
run "$tree" >"$scratch/out" 2>"$scratch/err" || fail "the next run ended with $?: $(cat "$scratch/out")"
grep -q 'left by a parking run that was cut short' "$scratch/err" ||
    fail "the next run did not say what it restores: $(cat "$scratch/err")"
[ "$(snapshot)" = "$before" ] || fail "the tree did not come back after the interrupt"
echo "passed"
