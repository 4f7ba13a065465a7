#!/bin/sh
# Fails when the Windows program imports a DLL that Windows itself does not ship.
exe="$1"
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no import table found in $exe"; exit 1; }
status=0
for dll in $dlls; do
  case "$(echo "$dll" | tr 'A-Z' 'a-z')" in
    kernel32.dll|msvcrt.dll|shell32.dll|user32.dll|advapi32.dll|ntdll.dll|api-ms-win-*) echo "ok: $dll" ;;
    *) echo "not a Windows system DLL: $dll"; status=1 ;;
  esac
done
exit $status
