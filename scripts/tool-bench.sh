#!/usr/bin/env bash
# Times suitecfg's get and set against suitecfg --version, each call a
# process of its own through the Wine runner with a warm wineserver, on the
# simulated suite (prepared afresh and removed afterwards). Prints the median
# time per call of each and the ratios; the target is 1.2 or less. Then
# times the import of a backup holding 1000 alias entries, each of them
# changed (two backups that differ in every text, imported in turn); the
# target is under one second.
#
#   tool-bench.sh [ROUNDS]      (run by bench.sh after the build)
set -euo pipefail
. "$(dirname "$0")/setup.sh"
rounds=${1:-30}
export MACROEXT_WINEPREFIX="$MACROEXT_ROOT/build/wine/wineprefix"
run="$MACROEXT_ROOT/tests/harness/wine-run.sh"
program="$MACROEXT_ROOT/build/wine/bin/suitecfg.exe"

bash scripts/simulate-suite.sh >/dev/null
trap 'bash scripts/simulate-suite.sh --remove >/dev/null' EXIT

# Milliseconds of one call, to a tenth.
time_call() {
    local start end
    start=$(date +%s%N)
    "$run" "$program" "$@" >/dev/null 2>&1 </dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 100000))
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 10 }'
}

# Warm the server and the file cache; then the three calls take turns, so
# that a slow moment of the machine falls on all of them alike.
time_call --version >/dev/null
time_call get Gpib32Status >/dev/null
time_call set Gpib32Status 4 >/dev/null
version=() get=() set=()
for _ in $(seq "$rounds"); do
    version+=("$(time_call --version)")
    get+=("$(time_call get Gpib32Status)")
    set+=("$(time_call set Gpib32Status 4)")
done
v=$(printf '%s\n' "${version[@]}" | median)
g=$(printf '%s\n' "${get[@]}" | median)
s=$(printf '%s\n' "${set[@]}" | median)
awk -v v="$v" -v g="$g" -v s="$s" -v n="$rounds" 'BEGIN {
    printf "tools (a) suitecfg --version: %.1f ms per call (median of %d)\n", v, n
    printf "tools (a) suitecfg get: %.1f ms per call, ratio %.3f (target <= 1.2)\n", g, g / v
    printf "tools (a) suitecfg set: %.1f ms per call, ratio %.3f (target <= 1.2)\n", s, s / v
}'

# Two backups of 1000 device aliases each, every text differing between them.
backup_a="$MACROEXT_ROOT/build/wine/bench-aliases-a.json"
backup_b="$MACROEXT_ROOT/build/wine/bench-aliases-b.json"
write_backup() {
    awk -v tag="$2" 'BEGIN {
        printf "{\"suitecfgExport\": 3, \"configKeyPath\": \"SOFTWARE\\\\Zantrel\\\\Tessaline\\\\CurrentVersion\", "
        printf "\"settings\": {}, \"aliases\": {\"Devices\": {"
        for (i = 0; i < 1000; i++) printf "%s\"dev%04d\": \"GPIB0::%d::INSTR %s\"", (i ? ", " : ""), i, i % 31, tag
        printf "}}}\n"
    }' >"$1"
}
write_backup "$backup_a" a
write_backup "$backup_b" b
trap 'rm -f "$backup_a" "$backup_b"; bash scripts/simulate-suite.sh --remove >/dev/null' EXIT
import_rounds=$(((rounds + 5) / 6))
time_call import "$backup_a" >/dev/null
imports=()
for round in $(seq "$import_rounds"); do
    if ((round % 2)); then
        imports+=("$(time_call import "$backup_b")")
    else
        imports+=("$(time_call import "$backup_a")")
    fi
done
i=$(printf '%s\n' "${imports[@]}" | median)
awk -v i="$i" -v n="$import_rounds" 'BEGIN {
    printf "tools (c) suitecfg import of 1000 alias entries, each changed: %.1f ms per call (median of %d; target < 1000)\n", i, n
}'
