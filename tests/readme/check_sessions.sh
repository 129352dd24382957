#!/usr/bin/env bash
# Runs the tool sessions of the project's documents (README.md and doc/*.md)
# as printed and compares what they print with what the document shows, so
# that a document that has drifted from the tools fails a test.
#
#   check_sessions.sh PROJECT_ROOT
#
# A session is a fenced block opened with ```console. A line that starts
# with "$ " is a command; the lines after it, up to the next command, are
# what it prints: its standard output, then its standard error (each is
# kept apart while it runs). In the expected lines, "<...>" stands for any text within
# a line (a time, a path of the build), and a line that holds only "..."
# for any number of lines. The commands of one session run one after the
# other in one bash, from the project root, so that `echo $?` and `cd`
# work as in a terminal; standard input is empty unless a command
# redirects it.
#
# The sessions change machine state (the simulated suite in the build's
# Wine prefix); it is removed at the end.
set -uo pipefail
root=$(cd "${1:?usage: check_sessions.sh PROJECT_ROOT}" && pwd)
documents=("$root/README.md" "$root"/doc/*.md)
work=$(mktemp -d)
trap 'bash "$root/scripts/simulate-suite.sh" --remove >/dev/null 2>&1; rm -rf "$work"' EXIT

# ---- Reading the sessions -----------------------------------------------------

# Per command: its text, its document and line, the file of its expected
# output.
commands=()
command_lines=()
session_of=()
sessions=0
for document in "${documents[@]}"; do
name=${document#"$root/"}
in_session=0
number=0
while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    line=${line%$'\r'}
    if [ $in_session -eq 0 ]; then
        if [ "$line" = '```console' ]; then
            in_session=1
            sessions=$((sessions + 1))
        fi
        continue
    fi
    if [ "$line" = '```' ]; then
        in_session=0
        continue
    fi
    if [ "${line:0:2}" = '$ ' ]; then
        commands+=("${line:2}")
        command_lines+=("$name:$number")
        session_of+=("$sessions")
        : >"$work/expected.$((${#commands[@]} - 1))"
    elif [ ${#commands[@]} -eq 0 ] || [ "${session_of[-1]}" != "$sessions" ]; then
        echo "$name:$number: a session must begin with a command (\$ ...)"
        exit 1
    else
        printf '%s\n' "$line" >>"$work/expected.$((${#commands[@]} - 1))"
    fi
done <"$document"
done
if [ ${#commands[@]} -eq 0 ]; then
    echo "the documents hold no sessions (\`\`\`console blocks): nothing was checked"
    exit 1
fi

# ---- Running them -------------------------------------------------------------

# Runs the commands of session $1, each one's output to its own file.
run_session() {
    local __session=$1 __status=0 __i
    cd "$root" || return 1
    for __i in "${!commands[@]}"; do
        [ "${session_of[$__i]}" = "$__session" ] || continue
        (exit $__status)
        eval "${commands[$__i]}" </dev/null >"$work/out.$__i" 2>"$work/err.$__i"
        __status=$?
        cat "$work/out.$__i" "$work/err.$__i" >"$work/actual.$__i"
    done
}

# Whether a command of session $1 met Wine failing to start it: Wine's own
# message, which no tool prints, where the tool's output should be.
wine_failed_a_start() {
    local __i
    for __i in "${!commands[@]}"; do
        [ "${session_of[$__i]}" = "$1" ] || continue
        ! grep -q '^wine client error:' "$work/actual.$__i" || return 0
    done
    return 1
}

export MACROEXT_NO_BUILD=1  # built before the tests run; no build beside them
for session in $(seq 1 "$sessions"); do
    (run_session "$session")
    # Under load Wine now and then fails to start a process; the session
    # (which sets up what it uses) is then run once more.
    if wine_failed_a_start "$session"; then
        echo "session $session: Wine failed to start a command; running the session again"
        (run_session "$session")
    fi
done

# ---- Comparing ----------------------------------------------------------------

# The lines of a file, without CR and without trailing empty lines.
read_lines() {
    local -n into=$1
    mapfile -t into < <(tr -d '\r' <"$2")
    while [ ${#into[@]} -gt 0 ] && [ -z "${into[-1]}" ]; do
        unset 'into[-1]'
    done
}

# An expected line as a bash pattern: glob characters taken literally,
# "<...>" for any text.
pattern_of() {
    local p=$1
    p=${p//\\/\\\\}
    p=${p//\*/\\*}
    p=${p//\?/\\?}
    p=${p//\[/\\[}
    printf '%s' "${p//<...>/*}"
}

is_gap() {
    [[ $1 =~ ^[[:space:]]*\.\.\.[[:space:]]*$ ]]
}

# Whether the actual lines match the expected ones.
matches() {
    local -n want=$1 got=$2
    local i=0 j=0 p
    while [ $i -lt ${#want[@]} ]; do
        if is_gap "${want[$i]}"; then
            i=$((i + 1))
            [ $i -lt ${#want[@]} ] || return 0
            p=$(pattern_of "${want[$i]}")
            while [ $j -lt ${#got[@]} ] && ! [[ ${got[$j]} == $p ]]; do
                j=$((j + 1))
            done
            continue
        fi
        [ $j -lt ${#got[@]} ] || return 1
        p=$(pattern_of "${want[$i]}")
        [[ ${got[$j]} == $p ]] || return 1
        i=$((i + 1))
        j=$((j + 1))
    done
    [ $j -eq ${#got[@]} ]
}

failed=0
for i in "${!commands[@]}"; do
    read_lines expected "$work/expected.$i"
    read_lines actual "$work/actual.$i"
    if ! matches expected actual; then
        failed=$((failed + 1))
        echo "${command_lines[$i]}: the output differs"
        echo "\$ ${commands[$i]}"
        echo "--- expected (${command_lines[$i]%:*})"
        [ ${#expected[@]} -eq 0 ] || printf '%s\n' "${expected[@]}"
        echo "--- actual"
        [ ${#actual[@]} -eq 0 ] || printf '%s\n' "${actual[@]}"
        echo "---"
    fi
done
echo "checked ${#commands[@]} commands in $sessions sessions of README.md and doc/: $failed differ"
[ $failed -eq 0 ]
