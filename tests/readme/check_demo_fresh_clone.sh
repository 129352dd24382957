#!/usr/bin/env bash
# Runs the README's first command, "bash scripts/demo.sh", as a new user
# does: in a fresh copy of the project (what a clone holds, nothing built),
# where it builds the x64 tree only. The demo must end with status 0 and
# leave the x86 tree unmade; its output must hold each of its parts.
#
#   check_demo_fresh_clone.sh PROJECT_ROOT
set -uo pipefail
root=$(cd "${1:?usage: check_demo_fresh_clone.sh PROJECT_ROOT}" && pwd)
clone=$(mktemp -d)
cleanup() {
    # The demo stops its own Wine server; this is for a demo that did not
    # get that far.
    [ -d "$clone/build/wine/wineprefix" ] &&
        sh "$root/tests/harness/wine-run.sh" --stop "$clone/build/wine/wineprefix" >/dev/null 2>&1
    rm -rf "$clone"
}
trap cleanup EXIT

# What a clone holds: the tracked files as they stand in this work tree, and
# new ones not yet committed (but nothing ignored, such as build trees).
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -xf - -C "$clone"
else
    (cd "$root" && tar --exclude=./build -cf - .) | tar -xf - -C "$clone"
fi

unset MACROEXT_NO_BUILD MACROEXT_WINEPREFIX MACROEXT_TREE
status=0
(cd "$clone" && bash scripts/demo.sh </dev/null >"$clone/demo.out" 2>"$clone/demo.err") || status=$?

failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ $status -eq 0 ] || fail "bash scripts/demo.sh ended with status $status"
[ ! -e "$clone/build/wine32" ] || fail "the demo made the x86 tree, build/wine32"
for part in "=== A VISA library without a native macro function (sim/visa32.dll) ===" \
            "=== A VISA library with a native macro function (sim/ztvisa32.dll) ===" \
            "=== A macro file run by macrorun against the simulator ===" \
            "=== suitecfg on a simulated installed suite ==="; do
    grep -qxF -- "$part" "$clone/demo.out" || fail "the demo did not print: $part"
done
if [ $failed -ne 0 ]; then
    echo "--- standard output"
    cat "$clone/demo.out"
    echo "--- standard error"
    cat "$clone/demo.err"
    exit 1
fi
[ ! -s "$clone/demo.err" ] || { echo "--- the demo's standard error (not a failure)"; cat "$clone/demo.err"; }
echo "bash scripts/demo.sh in a fresh copy built the x64 tree only and ended with status 0"
