#!/usr/bin/env bash
# Builds macroext.dll and runs the demo client against visasim, the simulated
# instruments that ship with it (sim/), a macro file through macrorun on the
# same simulator, and a short suitecfg session on a simulated installed suite
# (left in place afterwards, for trying more).
#   bash scripts/demo.sh          the 64-bit (x64) build, build/wine
#   bash scripts/demo.sh --x86    the 32-bit (x86) build, build/wine32
set -euo pipefail
. "$(dirname "$0")/setup.sh"
tree=wine
if [ "${1:-}" = "--x86" ]; then
    tree=wine32
fi
export MACROEXT_TREE=$tree
macroext_install
# The build speaks only when it fails, so that the demo's output is the demo.
log=$(mktemp)
if ! macroext_build_preset "$tree" --target macro_demo macrorun suitecfg visasim visa_doubles >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
fi
rm -f "$log"
trap macroext_stop_wine EXIT
run="$MACROEXT_ROOT/tests/harness/wine-run.sh"
bin="build/$tree/bin"
echo "=== A VISA library without a native macro function (sim/visa32.dll) ==="
"$run" "$bin/macro_demo.exe" visa32 </dev/null
echo
echo "=== A VISA library with a native macro function (sim/ztvisa32.dll) ==="
"$run" "$bin/macro_demo.exe" ztvisa32 </dev/null
echo
echo "=== A macro file run by macrorun against the simulator ==="
echo "\$ bash scripts/macrorun.sh tools/macrorun/samples/bring_up.macro --sim sim/instruments.json"
bash scripts/macrorun.sh tools/macrorun/samples/bring_up.macro --sim sim/instruments.json </dev/null
echo
echo "=== suitecfg on a simulated installed suite ==="
bash scripts/simulate-suite.sh
suitecfg() {
    echo "\$ bash scripts/suitecfg.sh $*"
    bash scripts/suitecfg.sh "$@" </dev/null
}
suitecfg get Gpib32Status
suitecfg set Gpib32Status 4
suitecfg alias dmm GPIB0::22::INSTR
suitecfg aliases
