#!/bin/sh
# How wine-run.sh treats the prefix it is given, with a stand-in Wine whose
# wineboot makes a prefix that can run 32-bit programs and whose programs
# fail as Wine's do where the prefix's syswow64 has no kernel32.dll:
#   check_prefix_renewal.sh WINE_RUN
# A prefix that predates the 32-bit Wine is made anew and the program runs;
# a prefix that has its 32-bit system is kept as it is.
set -eu
wine_run=$1

if [ ! -x /usr/lib/wine/wine ]; then
    echo "no 32-bit Wine here: wine-run.sh keeps every prefix"
    exit 0
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat >"$scratch/wine" <<'EOF'
#!/bin/sh
if [ "$1" = wineboot ]; then
    mkdir -p "$WINEPREFIX/drive_c/windows/syswow64"
    touch "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll"
    exit 0
fi
if [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
    echo "wine: could not load kernel32.dll, status c0000135" >&2
    exit 53
fi
echo "ran $1"
EOF
printf '#!/bin/sh\nexit 0\n' >"$scratch/wineserver"
chmod +x "$scratch/wine" "$scratch/wineserver"

status=0
fail() { echo "FAIL: $*"; status=1; }

# check NAME READY HAS_KERNEL32 RENEWED
#   READY, HAS_KERNEL32: what the prefix holds before the run (yes/no)
#   RENEWED: whether the run must have made it anew (yes/no)
check() {
    name=$1
    prefix="$scratch/$name/wineprefix"
    mkdir -p "$prefix/drive_c/windows/syswow64" "$scratch/$name/bin"
    [ "$2" = yes ] && touch "$prefix/.macroext-ready"
    [ "$3" = yes ] && touch "$prefix/drive_c/windows/syswow64/kernel32.dll"
    touch "$prefix/old-prefix"
    run_status=0
    WINE="$scratch/wine" WINESERVER="$scratch/wineserver" \
        "$wine_run" "$scratch/$name/bin/program.exe" >"$scratch/$name.out" 2>"$scratch/$name.err" || run_status=$?
    [ $run_status -eq 0 ] || fail "$name: the program ended with $run_status: $(cat "$scratch/$name.err")"
    grep -qx "ran $scratch/$name/bin/program.exe" "$scratch/$name.out" || fail "$name: the program did not run"
    said=no
    grep -q "predates the 32-bit Wine; making it anew" "$scratch/$name.err" && said=yes
    renewed=yes
    [ -f "$prefix/old-prefix" ] && renewed=no
    [ "$renewed" = "$4" ] || fail "$name: prefix made anew: $renewed, expected $4"
    [ "$said" = "$4" ] || fail "$name: said it made the prefix anew: $said, expected $4"
}

check PredatesThe32BitWine yes no yes
check HasIts32BitSystem yes yes no
check NotYetMade no no no

[ $status -eq 0 ] && echo "wine-run.sh makes anew only a prefix without its 32-bit system"
exit $status
