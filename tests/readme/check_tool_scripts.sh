#!/usr/bin/env bash
# The tool scripts as a user calls them: from another folder, with a path
# relative to it that holds a blank, standard input passed on and read only
# by a tool that reads it, standard output and standard error apart, and the
# tool's exit code returned.
#
#   check_tool_scripts.sh PROJECT_ROOT
set -uo pipefail
root=$(cd "${1:?usage: check_tool_scripts.sh PROJECT_ROOT}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MACROEXT_NO_BUILD=1  # built before the tests run
failed=0

# expect WHAT EXPECTED ACTUAL
expect() {
    if [ "$2" != "$3" ]; then
        printf '%s\n--- expected\n%s\n--- actual\n%s\n---\n' "$1" "$2" "$3"
        failed=$((failed + 1))
    fi
}

mkdir "$work/my macros"
printf 'peek16 0x06 -> status\nwait16 0x06 mask=0x8000 value=0x8000\n' >"$work/my macros/wait ready.macro"
printf 'poke8 4 0x100\n' >"$work/my macros/bad.macro"

# A failing run from the caller's folder: the result on standard output,
# the error on standard error, exit code 1.
cd "$work"
status=0
bash "$root/scripts/macrorun.sh" "my macros/wait ready.macro" --resource VXI0::2::INSTR \
    >"$work/out" 2>"$work/err" </dev/null || status=$?
expect "exit code of a run that times out" 1 "$status"
expect "standard output of a run that times out" \
"my macros/wait ready.macro: 2 records on VXI0::2::INSTR (session 0x1001)
  (no values: the list stopped with an error)
status: VI_ERROR_TMO (0xBFFF0015): Timeout expired before operation completed." "$(tr -d '\r' <"$work/out")"
expect "standard error of a run that times out" \
    "macrorun: the list stopped with an error: VI_ERROR_TMO (0xBFFF0015)" "$(tr -d '\r' <"$work/err")"

# A file that does not parse, by an absolute Unix path: nothing on standard
# output, exit code 2.
status=0
bash "$root/scripts/macrorun.sh" "$work/my macros/bad.macro" --session 1 >"$work/out" 2>"$work/err" </dev/null ||
    status=$?
expect "exit code of a file that does not parse" 2 "$status"
expect "standard output of a file that does not parse" "" "$(cat "$work/out")"
expect "last error line of a file that does not parse" \
    "macrorun: $work/my macros/bad.macro does not parse; nothing was run" "$(tr -d '\r' <"$work/err" | tail -n 1)"

# Standard input reaches the tool: suitecfg reads an import from it and
# names it; what it refuses goes to standard error alone.
status=0
printf '{"suitecfgExport": 1}' | bash "$root/scripts/suitecfg.sh" import - >"$work/out" 2>"$work/err" || status=$?
expect "standard output of a refused import" "" "$(cat "$work/out")"
case "$(tr -d '\r' <"$work/err")" in
    *"standard input"*) ;;
    *) expect "standard error of an import from standard input names it" "... standard input ..." "$(cat "$work/err")" ;;
esac
[ "$status" -ne 0 ] || expect "exit code of a refused import" "not 0" "$status"

# A tool that does not read standard input leaves it to the caller: inside
# a loop that reads lines, every line is still read by the loop.
lines=""
while read -r line; do
    bash "$root/scripts/suitecfg.sh" --version >/dev/null
    lines="$lines$line "
done < <(printf 'one\ntwo\nthree\n')
expect "lines a loop reads while it calls a tool" "one two three " "$lines"

# --version on standard output alone, exit code 0.
status=0
bash "$root/scripts/suitecfg.sh" --version >"$work/out" 2>"$work/err" </dev/null || status=$?
expect "exit code of --version" 0 "$status"
expect "standard error of --version" "" "$(cat "$work/err")"
case "$(cat "$work/out")" in
    "suitecfg "*) ;;
    *) expect "standard output of --version" "suitecfg ..." "$(cat "$work/out")" ;;
esac

[ $failed -eq 0 ] && echo "the tool scripts keep the streams, the input, the folder and the exit code"
[ $failed -eq 0 ]
