#!/bin/sh
# Runs a Windows program under Wine in the build tree's own prefix.
#
#   wine-run.sh PROGRAM.exe [ARGS...]
#
# The prefix is MACROEXT_WINEPREFIX, or "wineprefix" beside the program's
# folder (the build tree keeps every program in bin/). It is created on first
# use, quietly and without installer dialogs, and one persistent wineserver
# serves it until "wine-run.sh --stop PREFIX" (or "wineserver -k") ends it.
# The program's exit status is this script's.
#
# MACROEXT_WINE_DIRECT=1 (the tool scripts set it) hands the caller's
# standard input, output and error to the program as they are: a terminal
# stays a console, and input is read only when the program reads it.
set -eu

find_wine() {
    for candidate in "${WINE:-}" wine64 /usr/lib/wine/wine64 wine; do
        [ -n "$candidate" ] || continue
        if command -v "$candidate" >/dev/null 2>&1; then
            command -v "$candidate"
            return 0
        fi
    done
    echo "wine-run.sh: no wine64 found (install the wine64 package)" >&2
    exit 127
}

find_wineserver() {
    for candidate in "${WINESERVER:-}" wineserver /usr/lib/wine/wineserver; do
        [ -n "$candidate" ] || continue
        if command -v "$candidate" >/dev/null 2>&1; then
            command -v "$candidate"
            return 0
        fi
    done
    echo "wine-run.sh: no wineserver found" >&2
    exit 127
}

prefix_for() {
    if [ -n "${MACROEXT_WINEPREFIX:-}" ]; then
        echo "$MACROEXT_WINEPREFIX"
    else
        program_dir=$(cd "$(dirname "$1")" && pwd)
        echo "$(dirname "$program_dir")/wineprefix"
    fi
}

WINE=$(find_wine)
WINESERVER=$(find_wineserver)
# Wine's own messages are left out, but for the loader's: a program that
# cannot start (a DLL missing) says why.
loader_debug="-all,err+module"
debug_given=${WINEDEBUG:+yes}
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

if [ "${1:-}" = "--stop" ]; then
    [ $# -ge 2 ] || { echo "usage: wine-run.sh --stop PREFIX" >&2; exit 2; }
    # A prefix that was never made has no server to stop: nothing to do.
    [ -d "$2" ] || exit 0
    # wineserver takes only an absolute prefix.
    WINEPREFIX=$(cd "$2" && pwd) "$WINESERVER" -k 2>/dev/null || true
    exit 0
fi

[ $# -ge 1 ] || { echo "usage: wine-run.sh PROGRAM.exe [ARGS...]" >&2; exit 2; }

WINEPREFIX=$(prefix_for "$1")
export WINEPREFIX
mkdir -p "$(dirname "$WINEPREFIX")"

# Parallel test processes share the prefix: only one of them creates it.
(
    flock 9
    # The server outlives this script: it must hold neither the lock nor
    # the caller's output pipes, or the caller would wait for it.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 9>&- || true
    # A prefix made before the 32-bit Wine was installed has no 32-bit
    # system (syswow64 lacks kernel32.dll) and cannot run 32-bit programs
    # under WoW64: it is made anew.
    if [ -f "$WINEPREFIX/.macroext-ready" ] && [ -x /usr/lib/wine/wine ] &&
       [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
        echo "wine-run.sh: $WINEPREFIX predates the 32-bit Wine; making it anew" >&2
        "$WINESERVER" -k </dev/null >/dev/null 2>&1 9>&- || true
        rm -rf "$WINEPREFIX"
        "$WINESERVER" -p </dev/null >/dev/null 2>&1 9>&- || true
    fi
    if [ ! -f "$WINEPREFIX/.macroext-ready" ]; then
        "$WINE" wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
        touch "$WINEPREFIX/.macroext-ready"
    fi
) 9>"$WINEPREFIX.lock"

# The program's output goes through files, not straight to our caller: a
# Wine service that the program happens to start (rpcss, plugplay, ...)
# inherits the program's standard handles and outlives it, and a caller
# reading a pipe (CTest) would then wait for that service to end. Standard
# output and standard error go to files of their own and are copied each to
# its own stream. Standard input is /dev/null, or the file named by
# MACROEXT_WINE_STDIN (the tool scripts copy theirs there).
#
# A program that ends in failure without printing anything never got to run
# (every test program prints its results): in a new prefix under load Wine
# now and then fails to start a process, silently or with a message of
# Wine's own ("wine client error:0: recvmsg: Connection reset by peer").
# Such a start is tried again, twice at most, and reported.
if [ "${MACROEXT_WINE_DIRECT:-}" = 1 ]; then
    [ -n "$debug_given" ] || WINEDEBUG=$loader_debug
    exec "$WINE" "$@"
fi

output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
# Whether the program never got to run: it failed, printed nothing, and
# Wine said nothing but that its client lost the server.
never_started() {  # STATUS
    [ "$1" -ne 0 ] && [ ! -s "$output" ] && ! grep -v -q '^wine client error:' "$errors"
}
for attempt in 1 2 3; do
    status=0
    "$WINE" "$@" >"$output" 2>"$errors" <"${MACROEXT_WINE_STDIN:-/dev/null}" || status=$?
    never_started $status || break
    [ $attempt -lt 3 ] || break
    echo "wine-run.sh: $1 ended with status $status and printed nothing of its own (attempt $attempt):" \
        "$(tr '\n' ' ' <"$errors")" >&2
    # Tried again with the loader's messages, which name a missing DLL.
    [ -n "$debug_given" ] || WINEDEBUG=$loader_debug
done
cat "$output"
cat "$errors" >&2
exit $status
