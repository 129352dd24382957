#!/bin/sh
# Reads the export and import tables of built modules:
#   check_dll_tables.sh OBJDUMP DLL
#       The product's DLL exports viMacroExt and nothing else, undecorated,
#       and imports only Windows system DLLs.
#   check_dll_tables.sh OBJDUMP --plain-exports NAME... -- MODULE...
#       Each module (a test double) exports every NAME given and no name
#       that carries a calling-convention decoration (name@N, _name).
#   check_dll_tables.sh NM --c-convention LIBRARY NAME...
#       The static library defines every NAME with C linkage in the default
#       C convention (on x86 "_NAME", never "_NAME@N"), and no C-linkage
#       function of it is __stdcall.
set -eu
tool=$1  # objdump, or nm for --c-convention
shift

exports_of() {
    "$tool" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p'
}

check_plain_exports() {
    names=
    while [ "$1" != "--" ]; do names="$names $1"; shift; done
    shift
    status=0
    for module in "$@"; do
        exports=$(exports_of "$module")
        decorated=$(printf '%s\n' "$exports" | grep -E '@[0-9]+$|^_' || true)
        if [ -n "$decorated" ]; then
            echo "FAIL: $module exports decorated names: $(echo $decorated)"
            status=1
        fi
        for name in $names; do
            printf '%s\n' "$exports" | grep -qx "$name" || { echo "FAIL: $module does not export $name"; status=1; }
        done
    done
    [ $status -eq 0 ] && echo "plain exports in $# modules"
    return $status
}

check_c_convention() {
    library=$1
    shift
    symbols=$("$tool" -g --defined-only "$library" | sed -n 's/^[0-9a-fA-F]* T //p')
    status=0
    stdcall=$(printf '%s\n' "$symbols" | grep -E '^_?[A-Za-z][A-Za-z0-9_]*@[0-9]+$' || true)
    if [ -n "$stdcall" ]; then
        echo "FAIL: $library defines __stdcall C functions: $(echo $stdcall)"
        status=1
    fi
    for name in "$@"; do
        printf '%s\n' "$symbols" | grep -qxE "_?$name" || { echo "FAIL: $library does not define $name as a C function"; status=1; }
    done
    [ $status -eq 0 ] && echo "C convention: $# functions checked in $library"
    return $status
}

if [ "$1" = "--c-convention" ]; then
    shift
    check_c_convention "$@"
    exit $?
fi

if [ "$1" = "--plain-exports" ]; then
    shift
    check_plain_exports "$@"
    exit $?
fi

dll=$1
exports=$(exports_of "$dll")
if [ "$exports" != "viMacroExt" ]; then
    echo "FAIL: exports are [$exports], expected exactly viMacroExt"
    exit 1
fi

allowed=" kernel32.dll advapi32.dll version.dll shell32.dll msvcrt.dll ucrtbase.dll "
imports=$("$tool" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p')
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
