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
# the end of the log names every failed test again, with its output, and
# runs it once more on its own (which does not turn the run green).
show_failures() {  # PRESET
    local tree=build/$1
    echo "=== $1: failed tests ==="
    if [ ! -s "$tree/Testing/Temporary/LastTestsFailed.log" ]; then
        echo "(ctest failed before any test ran)"
        return
    fi
    cat "$tree/Testing/Temporary/LastTestsFailed.log"
    cut -d: -f2- "$tree/Testing/Temporary/LastTestsFailed.log" >"$tree/failed-names.txt"
    awk 'NR == FNR { failed[$0] = 1; next }
        /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); shown = (name in failed) }
        shown { print }
        shown && index($0, "\"" name "\" time elapsed:") == 1 { shown = 0 }
    ' "$tree/failed-names.txt" "$tree/Testing/Temporary/LastTest.log" | tail -n 300
    echo "--- run again, one at a time:"
    ctest --preset "$1" --rerun-failed </dev/null 2>&1 | tail -n 40 || true
}
for preset in "${failed[@]}"; do
    show_failures "$preset"
done
exit $status
