#!/usr/bin/env bash
# Builds everything and runs the whole test suite under Wine.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install
macroext_build
trap macroext_stop_wine EXIT
jobs=$(nproc 2>/dev/null || echo 2)
ctest --preset wine -j "$jobs" </dev/null
