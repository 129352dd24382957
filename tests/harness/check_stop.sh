#!/bin/sh
# How "wine-run.sh --stop PREFIX" treats the prefix it is given, with a
# stand-in wineserver that records what it was asked:
#   check_stop.sh WINE_RUN
# A prefix that exists has its server stopped; a prefix that was never made
# (the x86 tree of a clone that built only x64) is no failure and starts no
# server; a missing argument is wrong usage.
set -eu
wine_run=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat >"$scratch/wineserver" <<'STANDIN'
#!/bin/sh
echo "$WINEPREFIX $*" >>"$(dirname "$0")/asked"
STANDIN
printf '#!/bin/sh\nexit 0\n' >"$scratch/wine"
chmod +x "$scratch/wine" "$scratch/wineserver"

status=0
fail() { echo "FAIL: $*"; status=1; }

# stop NAME EXPECTED_STATUS [PREFIX]: runs --stop and compares its status.
stop() {
    name=$1
    expected=$2
    shift 2
    run_status=0
    WINE="$scratch/wine" WINESERVER="$scratch/wineserver" \
        "$wine_run" --stop "$@" >"$scratch/$name.out" 2>"$scratch/$name.err" || run_status=$?
    [ $run_status -eq "$expected" ] ||
        fail "$name: --stop ended with $run_status, expected $expected: $(cat "$scratch/$name.err")"
}

mkdir -p "$scratch/made/wineprefix"
stop ExistingPrefix 0 "$scratch/made/wineprefix"
grep -qx "$scratch/made/wineprefix -k" "$scratch/asked" 2>/dev/null ||
    fail "ExistingPrefix: its server was not stopped"

: >"$scratch/asked"
stop NeverMadePrefix 0 "$scratch/never/wineprefix"
[ ! -s "$scratch/asked" ] || fail "NeverMadePrefix: wineserver was asked: $(cat "$scratch/asked")"
[ ! -s "$scratch/NeverMadePrefix.err" ] || fail "NeverMadePrefix: said $(cat "$scratch/NeverMadePrefix.err")"
[ ! -e "$scratch/never" ] || fail "NeverMadePrefix: the prefix's folder was made"

stop NoPrefixGiven 2

[ $status -eq 0 ] && echo "wine-run.sh --stop stops an existing prefix's server and passes over one never made"
exit $status
