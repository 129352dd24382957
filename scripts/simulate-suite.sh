#!/usr/bin/env bash
# Prepares, in the project's Wine prefix (build/wine/wineprefix), the
# registry of a freshly installed Tessaline suite with nothing configured
# yet, so that suitecfg has a suite to work on; --remove takes it away.
#
#   bash scripts/simulate-suite.sh [--remove]
#
# What it writes, in the 64-bit view of HKEY_LOCAL_MACHINE (any earlier
# state below SOFTWARE\Zantrel is removed first):
#   SOFTWARE\Zantrel\Tessaline                     MfgName=Zantrel, KeyName=Tessaline
#   SOFTWARE\Zantrel\Tessaline\CurrentVersion      BaseDir=C:\Program Files\Zantrel\Tessaline
#   SOFTWARE\Zantrel\Tessaline\CurrentVersion\VISAInfo
#   SOFTWARE\Zantrel\Tessaline Suite\CurrentVersion  CurrentVersion=5.2.1, CustomBuild=lab
# The machine-state tests clean SOFTWARE\Zantrel as well: run this again
# after them.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install >&2

case "${1:-}" in
    "" | --remove) ;;
    *) echo "usage: simulate-suite.sh [--remove]" >&2; exit 2 ;;
esac

tree=${MACROEXT_TREE:-wine}
export MACROEXT_WINEPREFIX="$MACROEXT_ROOT/build/$tree/wineprefix"
run="$MACROEXT_ROOT/tests/harness/wine-run.sh"

# Wine's own reg.exe; its messages are of no use here.
reg() {
    "$run" reg "$@" >/dev/null 2>&1
}

# Nothing there is no failure.
reg delete 'HKLM\SOFTWARE\Zantrel' /f /reg:64 || true
if [ "${1:-}" = --remove ]; then
    echo "simulated suite removed from build/$tree/wineprefix"
    exit 0
fi

file="$MACROEXT_ROOT/build/$tree/simulated-suite.reg"
cat >"$file" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Zantrel\Tessaline]
"MfgName"="Zantrel"
"KeyName"="Tessaline"

[HKEY_LOCAL_MACHINE\SOFTWARE\Zantrel\Tessaline\CurrentVersion]
"BaseDir"="C:\\Program Files\\Zantrel\\Tessaline"

[HKEY_LOCAL_MACHINE\SOFTWARE\Zantrel\Tessaline\CurrentVersion\VISAInfo]

[HKEY_LOCAL_MACHINE\SOFTWARE\Zantrel\Tessaline Suite\CurrentVersion]
"CurrentVersion"="5.2.1"
"CustomBuild"="lab"
REG
windows_file="Z:${file//\//\\}"
if ! reg import "$windows_file" /reg:64; then
    rm -f "$file"
    echo "simulate-suite.sh: reg import failed" >&2
    exit 1
fi
rm -f "$file"
echo "simulated suite installed in build/$tree/wineprefix (HKLM\\SOFTWARE\\Zantrel\\Tessaline, 64-bit view)"
