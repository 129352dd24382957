#!/usr/bin/env bash
# Builds both architectures (x64 and x86) and runs the whole test suite of
# each under Wine; fails when either fails.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install
macroext_build
macroext_build32
trap macroext_stop_wine EXIT
jobs=$(nproc 2>/dev/null || echo 2)
status=0
echo "=== x64 (build/wine) ==="
ctest --preset wine -j "$jobs" </dev/null || status=1
echo "=== x86 (build/wine32) ==="
ctest --preset wine32 -j "$jobs" </dev/null || status=1
exit $status
