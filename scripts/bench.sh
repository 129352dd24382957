#!/usr/bin/env bash
# Builds and runs the benchmark under Wine.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install
macroext_build --target macro_bench paths_bench settings_bench support_probe_bench
trap macroext_stop_wine EXIT
"$MACROEXT_ROOT/tests/harness/wine-run.sh" build/wine/bin/macro_bench.exe </dev/null
"$MACROEXT_ROOT/tests/harness/wine-run.sh" build/wine/bin/paths_bench.exe </dev/null
"$MACROEXT_ROOT/tests/harness/wine-run.sh" build/wine/bin/settings_bench.exe </dev/null
"$MACROEXT_ROOT/tests/harness/wine-run.sh" build/wine/bin/support_probe_bench.exe </dev/null
