#!/bin/sh
# What the program does on a terminal and on an interrupt, checked from outside as a user
# sees it, for the native program or, through scripts/wine-run.sh, the Windows one:
# - on a terminal (script(1) gives it one) "-test" ends its digit with a line end and a run
#   draws a progress line that is gone before the summary, also on a terminal 40 columns wide,
#   where each redraw stays on its one line; through a pipe "-test" prints the bare digit and
#   a run prints no progress; with -q a terminal gets no progress, start line or summary;
# - an interrupt (SIGTERM and SIGHUP; for the Windows program SIGINT, which Wine hands to the
#   console's handler as Ctrl-C) stops a parking run with its message and status, and the next
#   run puts the tree back exactly;
# - Ctrl-C typed on a terminal (tmux gives one, where it is installed; native program) leaves
#   no "^C" on the summary line.
# Usage: scripts/console-check.sh PROGRAM        (a .exe runs under Wine)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
command -v script >/dev/null 2>&1 || { echo "skipped: script(1) is missing"; exit 77; }
case "$program" in
  *.exe) run() { "$here/wine-run.sh" "$program" "$@"; } ;;
  *) run() { "$program" "$@"; } ;;
esac
export LC_ALL=C.UTF-8
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The tree is named relative to the scratch folder: a Windows program takes "/tmp/..." for a
# switch.
cd "$scratch"
tree=tree
fail() { echo "FAIL: $*"; exit 1; }

# localized_tree DIR FOLDERS FILES: FOLDERS localized folders of FILES empty files each.
localized_tree() {
    folder=0
    while [ $folder -lt "$2" ]; do
        mkdir -p "$1/dé$folder"
        (cd "$1/dé$folder" && touch $(seq -f 'f%g.txt' 1 "$3"))
        folder=$((folder + 1))
    done
}

# Enough localized files that a run is still under way when the interrupt arrives.
localized_tree "$tree" 30 100
mkdir -p "$tree/plain" && printf k >"$tree/plain/kept.txt"
snapshot() { (cd "$tree" && find . | LC_ALL=C sort && cat plain/kept.txt); }
before=$(snapshot)

# What a terminal shows, with Wine's cursor sequences (hide, show) left out. COLUMNS sets the
# terminal's width, when given.
on_terminal() {
    printf '%s ' "$@" >"$scratch/command"
    width=${COLUMNS:+stty cols $COLUMNS; }
    script -qec "$width$(cat "$scratch/command")" /dev/null | sed 's/\x1b\[?25[hl]//g'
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
tr -d '\r' <"$scratch/err" | sed '1s/^Restoring .*tree$/Restoring/' >"$scratch/said"
[ "$(cat "$scratch/said")" = "$(printf 'Restoring\nRestored 3,000 files; none left parked.')" ] ||
    fail "through a pipe, standard error held: $(cat "$scratch/err")"
[ "$(snapshot)" = "$before" ] || fail "the tree did not come back"

# -q: a terminal gets no progress, no start line and no summary; the run is the same.
on_terminal "$runner" -q "$tree" >"$scratch/terminal"
if grep -q 'Parking\|Parked' "$scratch/terminal"; then fail "-q on a terminal: $(cat "$scratch/terminal")"; fi
grep -q 'Fernwick finished successfully' "$scratch/terminal" || fail "-q run: $(cat "$scratch/terminal")"
run "$tree" >/dev/null 2>&1 || fail "restoring after the -q run ended with $?"
[ "$(snapshot)" = "$before" ] || fail "the tree did not come back after the -q run"

# 40 columns: the line fits in 37 of them (the terminal's "^C" echo takes two more), and from
# the first progress line to the summary no line feed comes: every redraw is on the same line.
COLUMNS=40 on_terminal "$runner" "$tree" >"$scratch/terminal"
grep -q 'Parking: ' "$scratch/terminal" || fail "no progress at 40 columns: $(cat "$scratch/terminal")"
sed 's/\x1b\[[0-9;]*[A-Za-z]//g' "$scratch/terminal" | tr '\r' '\n' | grep '^Parking: ' |
    awk 'length($0) > 37 { exit 1 }' || fail "a progress line wider than 37: $(cat "$scratch/terminal")"
progress_to_summary=$(awk '/Parking: /{on=1} on{n++} /Parked 3,000/{print n; exit}' "$scratch/terminal")
[ "$progress_to_summary" = 1 ] || fail "progress took $progress_to_summary rows: $(cat "$scratch/terminal")"
run "$tree" >/dev/null 2>&1 || fail "restoring after the 40-column run ended with $?"
[ "$(snapshot)" = "$before" ] || fail "the tree did not come back after the 40-column run"

# An interrupt while a parking run is under way, and what the exit status says of it: 128 and
# the signal's number on POSIX. A background job of this script starts with SIGINT ignored,
# which the native program keeps ignoring: it gets SIGTERM and SIGHUP. Wine hands only SIGINT
# to the console's handler, whatever the start left.
case "$program" in
  *.exe) signals="INT:$((995 % 256))" ;;
  *) signals="TERM:143 HUP:129" ;;
esac
# A bigger tree for the signals: a run that ends before the signal comes proves nothing, and a
# loaded machine can take that long to send it.
localized_tree "$tree" 100 100
before=$(snapshot)
for pair in $signals; do
    signal=${pair%:*} interrupted=${pair#*:}
    # Started as itself, not through run(): a function in the background is a shell of its own.
    case "$program" in
      *.exe) "$here/wine-run.sh" "$program" "$tree" >"$scratch/out" 2>"$scratch/err" & ;;
      *) "$program" "$tree" >"$scratch/out" 2>"$scratch/err" & ;;
    esac
    child=$!
    # Until the list is there, or the run has ended without it (the status check below fails).
    while [ ! -e "$tree/~FileList~.txt" ] && kill -0 $child 2>/dev/null; do :; done
    kill -$signal $child
    status=0
    wait $child || status=$?
    [ $status -eq $interrupted ] || fail "SIG$signal: the run ended with $status: $(cat "$scratch/out")"
    tr -d '\r' <"$scratch/out" |
        grep -q '^Fernwick interrupted: the next run puts the parked files back, and the one after it parks the tree\.$' ||
        fail "SIG$signal: no interrupt message: $(cat "$scratch/out")"
    [ -e "$tree/~Parking~.txt" ] || fail "SIG$signal: no mark of the interrupted parking run"
    run "$tree" >"$scratch/out" 2>"$scratch/err" || fail "the next run ended with $?: $(cat "$scratch/out")"
    grep -q 'left by a parking run that was cut short' "$scratch/err" ||
        fail "the next run did not say what it restores: $(cat "$scratch/err")"
    [ "$(snapshot)" = "$before" ] || fail "the tree did not come back after SIG$signal"
done

# Ctrl-C typed on a terminal (native program): the terminal echoes "^C" behind the progress
# line, and the summary's line must start and end clean. The key comes once the line counts
# thousands of files, so it is longer than the summary that overwrites it; the tree is big
# enough for the run to be under way then.
case "$program" in *.exe) ;; *)
if command -v tmux >/dev/null 2>&1; then
    big="$scratch/big" session="fernwick-console-$$"
    localized_tree "$big" 100 300
    big_before=$(cd "$big" && find . | LC_ALL=C sort)
    tmux -L "$session" new-session -d -x 100 -y 20 \
        "'$program' '$big'; echo \$? >'$scratch/status'; sleep 60"
    until tmux -L "$session" capture-pane -p | grep -Eq 'Parking: [0-9]+,[0-9]{3} files' ||
        [ -e "$scratch/status" ]; do :; done
    tmux -L "$session" send-keys C-c
    while [ ! -e "$scratch/status" ]; do sleep 0.1; done
    tmux -L "$session" capture-pane -p >"$scratch/pane"
    tmux -L "$session" kill-server
    [ "$(cat "$scratch/status")" = 130 ] ||
        fail "Ctrl-C: the run ended with $(cat "$scratch/status"): $(cat "$scratch/pane")"
    grep -Eq '^Parked [0-9,]+ files? into [0-9,]+ placeholders?\.$' "$scratch/pane" ||
        fail "after Ctrl-C the summary line is not clean: $(cat "$scratch/pane")"
    "$program" "$big" >/dev/null 2>&1 || fail "restoring after Ctrl-C ended with $?"
    [ "$(cd "$big" && find . | LC_ALL=C sort)" = "$big_before" ] ||
        fail "the tree did not come back after Ctrl-C"
fi ;;
esac
echo "passed"
