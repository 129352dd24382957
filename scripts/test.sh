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
failed=()
run_suite() {
    local preset=$1 tree=$2
    echo "=== $preset ($tree) ==="
    if ! ctest --preset "$preset" -j "$jobs" </dev/null; then
        status=1
        failed+=("$preset")
    fi
}
run_suite wine build/wine
run_suite wine32 build/wine32

# A failure scrolls far out of sight behind the next architecture's run, so
# the end of the log names every failed test again and shows its output.
for preset in "${failed[@]}"; do
    tree=build/$preset
    echo "=== $preset: failed tests ==="
    list=$tree/Testing/Temporary/LastTestsFailed.log
    if [ -s "$list" ]; then
        cat "$list"
        ctest --preset "$preset" --rerun-failed --output-on-failure </dev/null >"$tree/rerun-failed.log" 2>&1 || true
        echo "--- the same tests run again, one at a time (for their output; the run stays failed):"
        tail -n 150 "$tree/rerun-failed.log"
    else
        echo "(ctest failed before any test ran)"
    fi
done
exit $status
