#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install
macroext_build
trap macroext_stop_wine EXIT
jobs=$(nproc 2>/dev/null || echo 2)
# A test that times out is run again: under load a Wine process now and then
# fails to exit after its work is done (see tests/harness/wine-run.sh).
ctest --preset wine -j "$jobs" --repeat after-timeout:3 </dev/null
