#!/bin/sh
# Runs a Windows program under Wine in the build's own prefix, quietly.
# --start-server / --stop-server keep one wineserver alive across the test run.
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${FERNWICK_WINEPREFIX:-$here/build/windows/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine names Linux files in the locale's character set: without a UTF-8 locale (a fresh machine
# has none set) it can neither create nor find a file with a non-ASCII name. C.UTF-8 is always
# there.
export LC_ALL=C.UTF-8
wine=/usr/lib/wine/wine64
case "$1" in
  --start-server)
    mkdir -p "$WINEPREFIX"
    # Nothing started here may hold on to the caller's output, or the caller waits for it.
    [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i </dev/null >/dev/null 2>&1
    # A server that some earlier run started on its own is not persistent: replace it.
    /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1
    /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
    # Bring up Wine's own services now, with nothing inherited: one started later by a test
    # would keep that test's output pipe open, and ctest would wait for it until it timed out.
    "$wine" wineboot </dev/null >/dev/null 2>&1
    exit 0 ;;
  --stop-server)
    /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1
    exit 0 ;;
esac
exec "$wine" "$@"
