#!/bin/sh
# Runs a Windows program under Wine in the build's own prefix, quietly.
# --start-server / --stop-server keep one wineserver alive across the test run.
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${FERNWICK_WINEPREFIX:-$here/build/windows/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
case "$1" in
  --start-server)
    mkdir -p "$WINEPREFIX"
    [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1
    /usr/lib/wine/wineserver -p
    exit 0 ;;
  --stop-server)
    /usr/lib/wine/wineserver -k 2>/dev/null
    exit 0 ;;
esac
exec "$wine" "$@"
