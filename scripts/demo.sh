#!/usr/bin/env bash
# Builds macroext.dll and runs the demo client against a simulated instrument.
#   bash scripts/demo.sh          the 64-bit (x64) build, build/wine
#   bash scripts/demo.sh --x86    the 32-bit (x86) build, build/wine32
set -euo pipefail
. "$(dirname "$0")/setup.sh"
tree=wine
if [ "${1:-}" = "--x86" ]; then
    tree=wine32
fi
macroext_install
macroext_build_preset "$tree" --target macro_demo macrorun
trap macroext_stop_wine EXIT
run="$MACROEXT_ROOT/tests/harness/wine-run.sh"
bin="build/$tree/bin"
echo "=== An instrument whose VISA library has no native macro function ==="
"$run" "$bin/macro_demo.exe" zt_nomacro </dev/null
echo
echo "=== An instrument whose VISA library has a native macro function ==="
"$run" "$bin/macro_demo.exe" zt_both </dev/null
echo
echo "=== A macro file run by macrorun against the simulated instrument ==="
# macrorun finds the simulated instrument's VISA library in its working folder.
(cd "$bin/visa-doubles/zt_nomacro" &&
    "$run" ../../macrorun.exe ../../macro-samples/bring_up.macro --resource VXI0::1::INSTR </dev/null)
