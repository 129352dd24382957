#!/usr/bin/env bash
# Builds and runs the benchmarks under Wine.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install
macroext_build --target macro_bench builder_bench settings_bench paths_bench support_probe_bench suitecfg run_times_bench
trap macroext_stop_wine EXIT
run="$MACROEXT_ROOT/tests/harness/wine-run.sh"
"$run" build/wine/bin/macro_bench.exe </dev/null
"$run" build/wine/bin/builder_bench.exe </dev/null
"$run" build/wine/bin/settings_bench.exe </dev/null
"$run" build/wine/bin/paths_bench.exe </dev/null
"$run" build/wine/bin/support_probe_bench.exe </dev/null
"$run" build/wine/bin/run_times_bench.exe </dev/null
# One suitecfg call (get, set) against one of suitecfg --version.
bash scripts/tool-bench.sh </dev/null

# The 1394 driver gate and the soak (nothing grows), in both architectures
# (the 32-bit one under WoW64, in the 32-bit build's own prefix, stopped at
# the end as well). The soak fails the script when a figure grows.
trap 'macroext_stop_wine; "$run" --stop "$MACROEXT_ROOT/build/wine32/wineprefix" || true' EXIT
for preset in wine wine32; do
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target gate_bench gate_soak
    "$run" "build/$preset/bin/gate_bench.exe" </dev/null
    "$run" "build/$preset/bin/gate_soak.exe" </dev/null
done

# The 32-bit (x86) build beside the 64-bit one: the software path and the
# builder, as 32-bit clients meet them (lines prefixed "x86").
macroext_build32 --target macro_bench builder_bench
echo "=== x86 (build/wine32) ==="
"$run" build/wine32/bin/macro_bench.exe </dev/null | sed 's/^/x86 /'
"$run" build/wine32/bin/builder_bench.exe </dev/null | sed 's/^/x86 /'

# visasim, the shipped simulator: one access and a 1000-record macro on it,
# and the first open of files of many registers, in both architectures (the x86 build's lines prefixed "x86").
macroext_build --target sim_bench instrument_file_bench
"$run" build/wine/bin/sim_bench.exe </dev/null
"$run" build/wine/bin/instrument_file_bench.exe </dev/null
macroext_build32 --target sim_bench instrument_file_bench
"$run" build/wine32/bin/sim_bench.exe </dev/null | sed 's/^/x86 /'
"$run" build/wine32/bin/instrument_file_bench.exe </dev/null | sed 's/^/x86 /'
