#!/bin/sh
# Reads the export and import tables of the built DLL:
#   check_dll_tables.sh OBJDUMP DLL
# It must export viMacroExt and nothing else, undecorated, and import only
# Windows system DLLs.
set -eu
objdump=$1
dll=$2
tables=$("$objdump" -p "$dll")

exports=$(printf '%s\n' "$tables" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
if [ "$exports" != "viMacroExt" ]; then
    echo "FAIL: exports are [$exports], expected exactly viMacroExt"
    exit 1
fi

allowed=" kernel32.dll advapi32.dll version.dll shell32.dll msvcrt.dll ucrtbase.dll "
imports=$(printf '%s\n' "$tables" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "FAIL: no import table found"; exit 1; }
status=0
for dll_name in $imports; do
    lower=$(printf '%s' "$dll_name" | tr 'A-Z' 'a-z')
    case "$allowed" in
        *" $lower "*) ;;
        *) case "$lower" in
               api-ms-win-crt-*) ;;
               *) echo "FAIL: imports $dll_name, which is not a Windows system DLL"; status=1 ;;
           esac ;;
    esac
done
[ $status -eq 0 ] && echo "exports: $exports; imports: $(echo $imports)"
exit $status
