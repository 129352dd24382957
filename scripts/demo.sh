#!/usr/bin/env bash
# Builds macroext.dll and runs the demo client against a simulated instrument.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install
macroext_build --target macro_demo macrorun
trap macroext_stop_wine EXIT
run="$MACROEXT_ROOT/tests/harness/wine-run.sh"
echo "=== An instrument whose VISA library has no native macro function ==="
"$run" build/wine/bin/macro_demo.exe zt_nomacro </dev/null
echo
echo "=== An instrument whose VISA library has a native macro function ==="
"$run" build/wine/bin/macro_demo.exe zt_both </dev/null
echo
echo "=== A macro file run by macrorun against the simulated instrument ==="
# macrorun finds the simulated instrument's VISA library in its working folder.
(cd build/wine/bin/visa-doubles/zt_nomacro &&
    "$run" ../../macrorun.exe ../../macro-samples/bring_up.macro --resource VXI0::1::INSTR </dev/null)
