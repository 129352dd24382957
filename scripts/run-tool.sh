#!/usr/bin/env bash
# Runs one of the product's tools under Wine, as a user on this machine
# would: scripts/suitecfg.sh and scripts/macrorun.sh call it.
#
#   run-tool.sh TOOL [ARGS...]
#
# MACROEXT_TREE picks the build: wine (x64, the default) or wine32 (x86).
# MACROEXT_EXTRA_TARGETS names more build targets the tool needs;
# MACROEXT_DLL_FOLDER, a folder of the build tree whose libraries (the
# simulated VISA library) the tool finds beside it: the product looks for
# them where libraries are installed, never on PATH or in the current folder.
#
# Builds what is missing first, quietly (the build's output is shown, on
# standard error, only when it fails), then runs build/TREE/bin/TOOL.exe in
# the project's Wine prefix from the caller's folder, so that paths relative
# to it work. Standard input, output and error are the caller's own; the
# tool's exit status is returned. MACROEXT_NO_BUILD=1 skips the build (the README test
# sets it: the suite is built before it runs).
set -euo pipefail
caller=$(pwd)
tool=$1
shift
. "$(dirname "$0")/setup.sh"   # changes to the project's root
tree=${MACROEXT_TREE:-wine}
case "$tree" in
    wine | wine32) ;;
    *) echo "$tool: MACROEXT_TREE is wine (x64) or wine32 (x86), not '$tree'" >&2; exit 125 ;;
esac

if [ "${MACROEXT_NO_BUILD:-}" != 1 ]; then
    macroext_install </dev/null >&2
    log=$(mktemp)
    if ! { [ -f "build/$tree/build.ninja" ] || cmake --preset "$tree"; } >"$log" 2>&1 ||
       ! cmake --build --preset "$tree" --target "$tool" ${MACROEXT_EXTRA_TARGETS:-} >"$log" 2>&1 </dev/null; then
        cat "$log" >&2
        rm -f "$log"
        echo "$tool: the build failed (see above)" >&2
        exit 125
    fi
    rm -f "$log"
fi

# The caller's standard input, output and error go to the tool as they are:
# a terminal stays a console (the progress of --repeat, the seconds of
# wait-ready), and input is read only when the tool reads it.
export MACROEXT_WINE_DIRECT=1
installed=""
trap '[ -z "$installed" ] || rm -rf "$installed"' EXIT

export MACROEXT_WINEPREFIX="$MACROEXT_ROOT/build/$tree/wineprefix"
program="$MACROEXT_ROOT/build/$tree/bin/$tool.exe"
if [ -n "${MACROEXT_DLL_FOLDER:-}" ]; then
    # The tool runs as installed beside the folder's libraries: from a folder
    # of this call's own that links the program, macroext.dll and them.
    [ -d "$MACROEXT_DLL_FOLDER" ] || { echo "$tool: no folder $MACROEXT_DLL_FOLDER" >&2; exit 125; }
    installed=$(mktemp -d "$MACROEXT_ROOT/build/$tree/run-$tool.XXXXXX")
    for file in "$program" "$MACROEXT_ROOT/build/$tree/bin/macroext.dll" "$MACROEXT_DLL_FOLDER"/*.dll; do
        [ ! -e "$file" ] || ln -s "$file" "$installed/"
    done
    # macrorun --sim finds the simulator in sim\ beside it, as in the build tree.
    [ ! -d "$MACROEXT_ROOT/build/$tree/bin/sim" ] || ln -s "$MACROEXT_ROOT/build/$tree/bin/sim" "$installed/sim"
    program="$installed/$tool.exe"
fi
cd "$caller"
status=0
"$MACROEXT_ROOT/tests/harness/wine-run.sh" "$program" "$@" || status=$?
exit $status
