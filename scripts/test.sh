#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install
macroext_build
trap macroext_stop_wine EXIT
jobs=$(nproc 2>/dev/null || echo 2)
# A failing case is run again, up to three times in all: in a new prefix
# under load, a Wine process now and then fails to start, or fails to exit
# after its work is done (see tests/harness/wine-run.sh). A real fault fails
# every time; CTest's output names each case that needed another run.
ctest --preset wine -j "$jobs" --repeat until-pass:3 </dev/null
