#!/usr/bin/env bash
# Runs macrorun.exe under Wine in the project's prefix, building it first when
# it is missing or out of date:  bash scripts/macrorun.sh ARGS...
#
# No instrument is attached here: the VISA library macrorun and macroext.dll
# find is the simulated one of the tests, by default the instrument without a
# native macro function. MACROEXT_INSTRUMENT picks another folder of
# build/TREE/bin/visa-doubles/ (zt_both, vl_only, none, ...).
root=$(cd "$(dirname "$0")/.." && pwd)
export MACROEXT_EXTRA_TARGETS="visa_doubles visasim"
export MACROEXT_DLL_FOLDER="$root/build/${MACROEXT_TREE:-wine}/bin/visa-doubles/${MACROEXT_INSTRUMENT:-zt_nomacro}"
exec bash "$root/scripts/run-tool.sh" macrorun "$@"
