#!/usr/bin/env bash
# Builds macroext.dll and runs the demo client against a simulated instrument.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install
macroext_build --target macro_demo
trap macroext_stop_wine EXIT
run="$MACROEXT_ROOT/tests/harness/wine-run.sh"
echo "=== An instrument whose VISA library has no native macro function ==="
"$run" build/wine/bin/macro_demo.exe zt_nomacro </dev/null
echo
echo "=== An instrument whose VISA library has a native macro function ==="
"$run" build/wine/bin/macro_demo.exe zt_both </dev/null
