#!/bin/sh
# How wine-run.sh treats a program that Wine failed to start, with a
# stand-in Wine whose program fails its first starts as Wine's do under load
# (nothing printed, or nothing but Wine's own client error), then runs:
#   check_start_retry.sh WINE_RUN
# A start that failed so is tried again, twice at most, and reported; a
# program that failed with words of its own is run once.
set -eu
wine_run=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The stand-in program: BEHAVIOUR names how its first FAILS starts end.
cat >"$scratch/wine" <<'EOF'
#!/bin/sh
[ "$1" = wineboot ] && exit 0
count_file="$WINEPREFIX/starts"
starts=$(($(cat "$count_file" 2>/dev/null || echo 0) + 1))
echo "$starts" >"$count_file"
if [ "$starts" -le "$FAILS" ]; then
    case "$BEHAVIOUR" in
        silent) exit 1 ;;
        client-error) echo "wine client error:0: recvmsg: Connection reset by peer" >&2; exit 1 ;;
        own-words) echo "program: the input is wrong" >&2; exit 2 ;;
    esac
fi
echo "ran on start $starts"
EOF
printf '#!/bin/sh\nexit 0\n' >"$scratch/wineserver"
chmod +x "$scratch/wine" "$scratch/wineserver"

status=0
fail() { echo "FAIL: $*"; status=1; }

# check BEHAVIOUR FAILS STARTS EXIT
#   STARTS: how often the program must have been started; EXIT: the status
#   wine-run.sh must end with.
check() {
    name="$1-$2"
    prefix="$scratch/$name/wineprefix"
    mkdir -p "$prefix/drive_c/windows/syswow64" "$scratch/$name/bin"
    touch "$prefix/.macroext-ready" "$prefix/drive_c/windows/syswow64/kernel32.dll"
    run_status=0
    BEHAVIOUR=$1 FAILS=$2 WINE="$scratch/wine" WINESERVER="$scratch/wineserver" \
        "$wine_run" "$scratch/$name/bin/program.exe" >"$scratch/$name.out" 2>"$scratch/$name.err" || run_status=$?
    starts=$(cat "$prefix/starts" 2>/dev/null || echo 0)
    [ "$starts" = "$3" ] || fail "$name: started $starts times, expected $3"
    [ "$run_status" = "$4" ] || fail "$name: ended with $run_status, expected $4: $(cat "$scratch/$name.err")"
    if [ "$starts" -gt 1 ]; then
        grep -q "printed nothing of its own (attempt 1)" "$scratch/$name.err" || fail "$name: the new start was not reported"
    fi
}

check silent 1 2 0
check client-error 2 3 0
check client-error 5 3 1
check own-words 1 1 2

[ $status -eq 0 ] && echo "wine-run.sh starts again only a program that Wine failed to start"
exit $status
