#!/usr/bin/env bash
# The Windows Installer package of one architecture, built from the build
# trees' installs as scripts/package.sh builds it, run through its life under
# Wine's msiexec in a fresh prefix of its own:
#   refused below Windows 7; the runtime alone (the guide its tools' help
#   names, the tools on the machine's PATH for a new process), the SDK added
#   to it and removed again, its uninstall (PATH as before, no folder left);
#   the default install (everything), clients of each architecture in
#   another folder loading macroext.dll by name, a rebuild of the same
#   version replacing it (one entry), a repair restoring a deleted DLL, a
#   major upgrade to a higher version built here, a downgrade refused with
#   its reason, an uninstall leaving no file, no value and no folder but the
#   suite's; another product's count of a shared macroext.dll surviving our
#   uninstall. The suite's keys, and a file of the suite's beside the
#   product's folder, untouched throughout. The package's tables are
#   checked with msiinfo as well, since Wine is more lenient than Windows.
#
#   check_installer.sh ARCH VERSION SOURCE_DIR BUILD_DIR WIN32_BUILD_DIR OBJDUMP
#
# ARCH x64 needs the x86 build tree (WIN32_BUILD_DIR) for the 32-bit DLL and
# SDK; without it the test is skipped (exit 77). ARCH x86 runs its cycle in a
# 32-bit prefix, as on 32-bit Windows, and checks first that a 64-bit
# Windows refuses the package.
set -euo pipefail
arch=$1
version=$2
source=$3
build=$4
build32=$5
objdump=$6

fail() { echo "FAIL: $*"; exit 1; }
step() { echo "--- $*"; }

if [ "$arch" = x64 ] && [ ! -f "$build32/cmake_install.cmake" ]; then
    echo "SKIP: the x64 package holds the 32-bit DLL, and there is no x86 build tree at $build32"
    exit 77
fi
command -v wixl >/dev/null && command -v msiinfo >/dev/null ||
    fail "wixl and msiinfo are needed (Debian: apt-get install wixl msitools)"

scratch=$(mktemp -d)
prefixes=()
cleanup() {
    for prefix in "${prefixes[@]}"; do
        WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

# --- The packages: this version, a rebuild of it and a higher one, whose
# notices differ; and another maker's product holding a macroext.dll.
step "building the packages"
stage=$scratch/stage
cmake --install "$build" --prefix "$stage/native" >/dev/null
if [ "$arch" = x64 ]; then
    cmake --install "$build32" --prefix "$stage/win32" >/dev/null
    trees=("$stage/native" "$stage/win32")
else
    trees=(- "$stage/native")
fi
IFS=. read -r major minor patch <<<"$version"
higher=$major.$minor.$((patch + 1))
v1=$scratch/macroext-$version-$arch.msi
v1b=$scratch/macroext-$version-$arch-rebuilt.msi
v2=$scratch/macroext-$higher-$arch.msi
bash "$source/installer/build-msi.sh" "$arch" "$version" "$v1" "${trees[@]}"
variant() {  # TREE LINE VERSION MSI: the native tree with LINE in its notices
    cp -R "$stage/native" "$stage/$1"
    echo "$2" >>"$stage/$1/share/doc/macroext/THIRD-PARTY-NOTICES.txt"
    if [ "$arch" = x64 ]; then
        bash "$source/installer/build-msi.sh" "$arch" "$3" "$4" "$stage/$1" "$stage/win32"
    else
        bash "$source/installer/build-msi.sh" "$arch" "$3" "$4" - "$stage/$1"
    fi
}
variant rebuilt "Rebuilt as $version." "$version" "$v1b"
variant higher "Upgraded to $higher." "$higher" "$v2"
other=$scratch/other-product.msi
dll32_tree=$stage/win32
[ "$arch" = x64 ] || dll32_tree=$stage/native
cp "$dll32_tree/bin/macroext.dll" "$scratch/other.dll"
(cd "$scratch" && wixl -a x86 -D Source=other.dll -o "$other" "$source/tests/installer/other_product.wxs") ||
    fail "could not build the other maker's package"
msibuild "$other" -q "UPDATE \`Component\` SET \`Attributes\` = 8 WHERE \`Component\` = 'OtherDll'"

# --- The tables, as Windows would read them.
step "checking the tables with msiinfo"
table() { msiinfo export "$1" "$2" | tr -d '\r' | tail -n +4; }
property() { table "$1" Property | awk -F'\t' -v name="$2" '$1 == name { print $2 }'; }
table "$v1" Component >"$scratch/components"
[ -s "$scratch/components" ] || fail "the package has no components"
awk -F'\t' '$6 == "" { print $1 }' "$scratch/components" >"$scratch/no-key"
[ ! -s "$scratch/no-key" ] || fail "components without a key path: $(cat "$scratch/no-key")"
if [ "$arch" = x86 ]; then
    # msidbComponentAttributes64bit is 256.
    awk -F'\t' 'int($4 / 256) % 2 == 1 { print $1 }' "$scratch/components" >"$scratch/wrong-bits"
    [ ! -s "$scratch/wrong-bits" ] || fail "64-bit components in the x86 package: $(cat "$scratch/wrong-bits")"
else
    awk -F'\t' '(int($4 / 256) % 2 == 1) != ($1 != "SystemDll32") { print $1 }' "$scratch/components" >"$scratch/wrong-bits"
    [ ! -s "$scratch/wrong-bits" ] ||
        fail "components of the x64 package whose 64-bit mark is wrong (all but the 32-bit DLL's are 64-bit): $(cat "$scratch/wrong-bits")"
fi
# Windows Installer replaces a file in place by its version: every program
# and DLL carries its own (and so no hash, which is for unversioned files).
table "$v1" File | awk -F'\t' -v version="$version.0" '$3 ~ /\.(dll|exe)$/ && $5 != version { print $3 " " $5 }' >"$scratch/unversioned"
[ ! -s "$scratch/unversioned" ] || fail "binaries whose File table version is not $version.0: $(cat "$scratch/unversioned")"
table "$v1" File | awk -F'\t' '$3 ~ /\.(dll|exe)$/ { print $1 }' | sort >"$scratch/binaries"
table "$v1" MsiFileHash | cut -f1 | sort | comm -12 - "$scratch/binaries" >"$scratch/hashed"
[ ! -s "$scratch/hashed" ] || fail "versioned files with a hash: $(cat "$scratch/hashed")"
[ "$(property "$v1" UpgradeCode)" = "$(property "$v2" UpgradeCode)" ] || fail "the upgrade code differs between versions"
[ "$(property "$v1" ProductCode)" != "$(property "$v2" ProductCode)" ] || fail "two versions share a product code"
[ "$(property "$v1" ProductVersion)" = "$version" ] || fail "ProductVersion is $(property "$v1" ProductVersion), not $version"
[ "$(property "$v1" ARPSIZE)" -gt 0 ] || fail "no ARPSIZE"
# The upgrade row (no minimum, this version as maximum) carries the
# installed features over: msidbUpgradeAttributesMigrateFeatures is 1.
table "$v1" Upgrade | awk -F'\t' -v version="$version" '$3 == version && $5 % 2 == 1' | grep -q . ||
    fail "the package's upgrade of older versions does not carry the installed features over"
# A refusal says why: the launch conditions carry their messages.
launch_message() {  # TEXT
    table "$v1" LaunchCondition | grep -qF "$1" || fail "no launch condition says: $1"
}
launch_message "A newer version of macroext is already installed"
[ "$arch" = x64 ] || launch_message "This package is for 32-bit Windows"
# The floor: Windows 7 (VersionNT 601), named in the message; an installed
# product can still be changed and removed.
table "$v1" LaunchCondition | awk -F'\t' '$1 == "Installed OR VersionNT >= 601" && $2 ~ /Windows 7 or later/' | grep -q . ||
    fail "no launch condition 'Installed OR VersionNT >= 601' whose message names Windows 7: $(table "$v1" LaunchCondition | tr '\t\n' '  ')"
# A rebuild of this version replaces it: the upgrade row takes this version
# in (msidbUpgradeAttributesVersionMaxInclusive is 512); the row that
# refuses a downgrade does not.
table "$v1" Upgrade | awk -F'\t' -v version="$version" '$2 == "" && $3 == version && int($5 / 512) % 2 == 1' | grep -q . ||
    fail "the upgrade row does not take in this version: $(table "$v1" Upgrade | tr '\t\n' '  ')"
table "$v1" Upgrade | awk -F'\t' -v version="$version" '$2 == version && int($5 / 256) % 2 == 1' | grep -q . &&
    fail "the downgrade row takes in this version, so a rebuild would be refused"
# The DLLs in the system folders count their file in SharedDLLs
# (msidbComponentAttributesSharedDllRefCount is 8).
awk -F'\t' '$3 ~ /^System(64)?Folder$/ && int($4 / 8) % 2 == 0 { print $1 }' "$scratch/components" >"$scratch/uncounted"
[ ! -s "$scratch/uncounted" ] || fail "system-folder components without a shared-DLL count: $(cat "$scratch/uncounted")"
[ "$(awk -F'\t' '$3 ~ /^System(64)?Folder$/' "$scratch/components" | wc -l)" -eq "$([ "$arch" = x64 ] && echo 2 || echo 1)" ] ||
    fail "the package does not hold one DLL component per system folder"
# The tools' folder appended to the machine's PATH, taken out at the
# uninstall, by a component of the runtime.
feature_of() {  # MSI COMPONENT
    table "$1" FeatureComponents | awk -F'\t' -v component="$2" '$2 == component { print $1 }'
}
table "$v1" Environment | awk -F'\t' '$2 == "=-*PATH" && $3 == "[~];[INSTALLFOLDER]bin" { print $4 }' >"$scratch/path-component"
[ "$(wc -l <"$scratch/path-component")" -eq 1 ] && [ "$(feature_of "$v1" "$(cat "$scratch/path-component")")" = Runtime ] ||
    fail "no Environment row of the runtime appending [INSTALLFOLDER]bin to the machine's PATH: $(table "$v1" Environment | tr '\t\n' '  ')"
for action in WriteEnvironmentStrings RemoveEnvironmentStrings; do
    table "$v1" InstallExecuteSequence | cut -f1 | grep -qx "$action" || fail "the sequence lacks $action"
done
# Every folder the package makes goes when it is empty, the maker's too:
# a RemoveFile row without a file name, at removal (InstallMode 2), for
# every folder below Program Files.
table "$v1" Directory >"$scratch/directories"
awk -F'\t' 'NR == FNR { parent[$1] = $2; next }
    { for (folder = $1; folder != "" && folder != "ZantrelFolder"; folder = parent[folder]) {}
      if (folder == "ZantrelFolder") print $1 }' "$scratch/directories" "$scratch/directories" | sort -u >"$scratch/made-folders"
grep -qx ZantrelFolder "$scratch/made-folders" && grep -qx INSTALLFOLDER "$scratch/made-folders" ||
    fail "the Directory table lacks the maker's or the product's folder"
table "$v1" RemoveFile | awk -F'\t' '$3 == "" && $5 == 2 { print $4 }' | sort -u | comm -23 "$scratch/made-folders" - >"$scratch/kept-folders"
[ ! -s "$scratch/kept-folders" ] || fail "folders without a RemoveFolder row: $(cat "$scratch/kept-folders")"
# The SDK lives below the runtime, which cannot be left out in a dialog
# (msidbFeatureAttributesUIDisallowAbsent is 16).
table "$v1" Feature | awk -F'\t' '($1 == "SDK" && $2 == "Runtime") || ($1 == "Runtime" && $2 == "" && int($8 / 16) % 2 == 1)' |
    wc -l | grep -qx 2 || fail "the features are not the runtime and the SDK below it: $(table "$v1" Feature | tr '\t\n' '  ')"
# The user's guide, which the tools' help names, comes with the runtime.
guide_component=$(table "$v1" File | awk -F'\t' '$3 ~ /(^|\|)GUIDE\.md$/ { print $2 }')
[ -n "$guide_component" ] && [ "$(feature_of "$v1" "$guide_component")" = Runtime ] ||
    fail "the user's guide is not part of the runtime"
# Under Wine, msiexec /qn writes a refusing launch condition's message to
# no log; on Windows it lands in the log and the event log.
says_why() {  # LOG TEXT
    if tr -d '\0' <"$1" | grep -qF "$2"; then
        echo "  the log says: $2"
    else
        echo "  NOTE: Wine's msiexec logs no launch condition's message; the package's LaunchCondition table holds it (checked): $2"
    fi
}
table "$v1" Registry | cut -f3 | sort -u >"$scratch/keys"
[ "$(cat "$scratch/keys")" = 'SOFTWARE\Zantrel\macroext' ] || fail "the package writes keys other than its own: $(cat "$scratch/keys")"

# --- A fresh prefix, and the Wine of each architecture.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
make_prefix() {  # PREFIX win64|win32
    prefixes+=("$1")
    if [ "$2" = win64 ]; then
        WINEPREFIX=$1 WINEARCH=win64 /usr/lib/wine/wine64 wineboot -i </dev/null >"$scratch/wineboot.log" 2>&1
    else
        WINEPREFIX=$1 WINEARCH=win32 /usr/lib/wine/wine wineboot -i </dev/null >"$scratch/wineboot.log" 2>&1
    fi || { cat "$scratch/wineboot.log"; fail "wineboot could not make $1"; }
    WINEPREFIX=$1 /usr/lib/wine/wineserver -w
    # Dozens of short Wine programs follow one another in this prefix. A
    # server that ends a moment after each one can be exiting just as the
    # next one starts, and that one then fails; one persistent server, ended
    # by the cleanup, serves them all.
    WINEPREFIX=$1 /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
}
# Runs a program of the prefix; its output lands in $scratch/out (a Wine
# service it starts must not hold the caller's pipes). Wine passes on only
# the low 8 bits of an exit code: status holds code & 255.
#
# In a new prefix under load Wine now and then fails to start a process: it
# ends in failure having printed nothing, or nothing but a message of Wine's
# own ("wine client error:0: recvmsg: Connection reset by peer"). Such a run
# is tried again, twice at most, and reported. (msiexec /qn prints nothing
# when it refuses either; it refuses again, so its status stands.)
status=0
run_in() {  # LOADER PROGRAM ARGS...
    loader=$1
    shift
    for attempt in 1 2 3; do
        set +e
        WINEPREFIX=$prefix "$loader" "$@" </dev/null >"$scratch/out" 2>&1
        status=$(($? & 255))
        set -e
        [ "$status" -ne 0 ] && ! grep -v -q '^wine client error:' "$scratch/out" || break
        [ "$attempt" -eq 3 ] || echo "  $(basename "$1") ${2:-} ended with status $status and printed nothing of its own (attempt $attempt): trying again"
    done
}
msi() { run_in "$wine" msiexec "$@"; }
reg_view=()
reg() { run_in "$wine" reg "$@" "${reg_view[@]}"; }
value_of() {  # KEY NAME: prints the data of a string value, or nothing
    reg query "$1" /v "$2"
    [ "$status" -eq 0 ] || return 0
    tr -d '\r' <"$scratch/out" | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
windows_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }

# --- x86: 64-bit Windows refuses the package and says which one to use.
if [ "$arch" = x86 ]; then
    step "64-bit Windows refuses the x86 package"
    prefix=$scratch/prefix64
    wine=/usr/lib/wine/wine64
    make_prefix "$prefix" win64
    msi /i "$v1" /qn /l*v "$(windows_path "$scratch/refused.log")"
    [ "$status" -eq $((1603 & 255)) ] || fail "the x86 package installed on 64-bit Windows (exit $status)"
    says_why "$scratch/refused.log" "This package is for 32-bit Windows"
    [ ! -e "$prefix/drive_c/windows/syswow64/macroext.dll" ] || fail "the refused package left macroext.dll"
    WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
fi

prefix=$scratch/prefix
if [ "$arch" = x64 ]; then
    wine=/usr/lib/wine/wine64
    reg_view=(/reg:64)
    make_prefix "$prefix" win64
    system64=$prefix/drive_c/windows/system32
    system32=$prefix/drive_c/windows/syswow64
    folder="$prefix/drive_c/Program Files/Zantrel/macroext"
else
    wine=/usr/lib/wine/wine
    make_prefix "$prefix" win32
    system64=
    system32=$prefix/drive_c/windows/system32
    folder="$prefix/drive_c/Program Files/Zantrel/macroext"
fi
docs=share/doc/macroext
product_key='HKLM\SOFTWARE\Zantrel\macroext'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# --- The suite's keys, which the package must leave as they are.
step "making the suite's keys"
reg add 'HKLM\SOFTWARE\Zantrel\Tessaline' /v MfgName /t REG_SZ /d Zantrel /f
reg add 'HKLM\SOFTWARE\Zantrel\Tessaline' /v KeyName /t REG_SZ /d Tessaline /f
reg add 'HKLM\SOFTWARE\Zantrel\Tessaline\CurrentVersion' /v BaseDir /t REG_SZ /d 'C:\Program Files\Zantrel\Tessaline' /f
reg add 'HKLM\SOFTWARE\Zantrel\Tessaline\CurrentVersion\Interfaces\GPIB0' /v Type /t REG_SZ /d GPIB /f
[ "$status" -eq 0 ] || fail "could not make the suite's keys: $(cat "$scratch/out")"
snapshot() {  # FILE
    reg export 'HKLM\SOFTWARE\Zantrel\Tessaline' "$(windows_path "$1")" /y
    [ "$status" -eq 0 ] || fail "could not export the suite's keys: $(cat "$scratch/out")"
}
snapshot "$scratch/suite-before.reg"
# And, from the default install on, a file of the suite's beside the
# product's folder (until then the maker's folder is the package's alone).
maker_folder="$prefix/drive_c/Program Files/Zantrel"
suite_file="$maker_folder/Tessaline/BEXL.INI"
make_suite_file() {
    mkdir -p "$(dirname "$suite_file")"
    printf '[BEXL]\r\nLogging=OFF\r\n' >"$suite_file"
    cp "$suite_file" "$scratch/suite-file"
}
suite_untouched() {  # WHEN
    snapshot "$scratch/suite-now.reg"
    cmp -s "$scratch/suite-before.reg" "$scratch/suite-now.reg" ||
        fail "the suite's keys changed $1: $(diff -a "$scratch/suite-before.reg" "$scratch/suite-now.reg" | tr -d '\0\r')"
    [ ! -e "$scratch/suite-file" ] || cmp -s "$suite_file" "$scratch/suite-file" || fail "the suite's file $suite_file changed $1"
    # The suite's key always exists here, so a query that lists nothing
    # failed to run (seen once under heavy load): ask again before judging.
    for attempt in 1 2 3; do
        reg query 'HKLM\SOFTWARE\Zantrel'
        tr -d '\r' <"$scratch/out" | sed -n 's/^HKEY_LOCAL_MACHINE\\SOFTWARE\\Zantrel\\//p' | sort >"$scratch/zantrel-keys"
        [ ! -s "$scratch/zantrel-keys" ] || break
        echo "  reg query listed nothing (attempt $attempt, status $status): $(tr -d '\0\r' <"$scratch/out")"
    done
    expected=$2
    [ "$(tr '\n' ' ' <"$scratch/zantrel-keys")" = "$expected" ] ||
        fail "below HKLM\\SOFTWARE\\Zantrel $1: $(tr '\n' ' ' <"$scratch/zantrel-keys"), expected: $expected"
}

# The entries of the list of installed programs named NAME, as
# "version|publisher|size" lines.
installed_entries() {
    reg query "$uninstall_key" /s
    tr -d '\r' <"$scratch/out" | awk -v name="macroext ($arch)" '
        function data() { text = $0; sub(/^ *[^ ]+ +REG_[A-Z_]+ */, "", text); return text }
        function flush() { if (found) print version "|" publisher "|" size; found = 0; version = publisher = size = "" }
        /^HKEY_/ { flush() }
        $1 == "DisplayName" && data() == name { found = 1 }
        $1 == "DisplayVersion" { version = data() }
        $1 == "Publisher" { publisher = data() }
        $1 == "Size" { size = data() }
        END { flush() }'
}

installed_files() {
    for dll in "$system64" "$system32"; do
        [ -z "$dll" ] || [ ! -e "$dll/macroext.dll" ] || echo "$dll/macroext.dll"
    done
    [ ! -d "$folder" ] || find "$folder" -type f
}
nothing_left() {  # WHEN
    installed_files >"$scratch/left"
    [ ! -s "$scratch/left" ] || fail "files left $1: $(cat "$scratch/left")"
    reg query "$product_key"
    [ "$status" -ne 0 ] || fail "the product's key is left $1"
    [ -z "$(installed_entries)" ] || fail "the list of installed programs still names macroext $1"
}

runtime_in_place() {  # VERSION
    [ -f "$folder/bin/suitecfg.exe" ] && [ -f "$folder/bin/macrorun.exe" ] || fail "the tools are not in $folder/bin"
    [ -f "$folder/$docs/LICENSE.txt" ] && [ -f "$folder/$docs/THIRD-PARTY-NOTICES.txt" ] || fail "the licence or the notices are missing"
    [ -f "$folder/$docs/GUIDE.md" ] || fail "the user's guide is missing"
    if [ -n "$system64" ]; then
        "$objdump" -f "$system64/macroext.dll" | grep -q 'pei-x86-64' || fail "system32 does not hold the 64-bit macroext.dll"
    fi
    "$objdump" -f "$system32/macroext.dll" | grep -q 'pei-i386' || fail "the 32-bit system folder does not hold the 32-bit macroext.dll"
    [ "$(value_of "$product_key" Version)" = "$1" ] || fail "the product's Version is '$(value_of "$product_key" Version)', not $1"
    [ "$(value_of "$product_key" InstallFolder)" = 'C:\Program Files\Zantrel\macroext\' ] ||
        fail "the product's InstallFolder is '$(value_of "$product_key" InstallFolder)'"
    installed_entries >"$scratch/entries"
    [ "$(wc -l <"$scratch/entries")" -eq 1 ] || fail "the list of installed programs names macroext ($arch) $(wc -l <"$scratch/entries") times"
    IFS='|' read -r shown_version shown_publisher shown_size <"$scratch/entries"
    [ "$shown_version" = "$1" ] && [ "$shown_publisher" = Zantrel ] && [ "${shown_size:-0}" -gt 0 ] ||
        fail "the list of installed programs shows version '$shown_version', maker '$shown_publisher', size '$shown_size'"
}
# The files of the install folder but the runtime's: the tools, the guide,
# the licence and the notices.
sdk_files() {
    find "$folder" -type f | sed "s|^$folder/||" |
        grep -v -x -e 'bin/[^/]*\.exe' -e "$docs/GUIDE.md" -e "$docs/LICENSE.txt" -e "$docs/THIRD-PARTY-NOTICES.txt" | sort || true
}
# The SDK: each architecture's install tree but its tools and documents,
# the samples.
sdk_in_place() {
    sdk_files >"$scratch/sdk"
    for file in win32/include/macroext.h win32/lib/macroext.lib win32/lib/cmake/macroext/macroextConfig.cmake; do
        grep -qx "$file" "$scratch/sdk" || fail "the SDK lacks $file"
    done
    # Each architecture's install tree, but its tools and documents, whatever
    # it holds (the simulated instrument below sim/ too).
    sdk_trees=("$stage/native:$([ "$arch" = x64 ] && echo win64 || echo win32)")
    [ "$arch" = x86 ] || sdk_trees+=("$stage/win32:win32")
    for entry in "${sdk_trees[@]}"; do
        tree=${entry%%:*}
        sdk=${entry##*:}
        (cd "$tree" && find . -type f ! -path './share/doc/*' ! -path './bin/*.exe' | sed "s|^\./|$sdk/|") |
            while read -r file; do
                grep -qxF "$file" "$scratch/sdk" || fail "the SDK lacks $file"
            done
    done
    grep -qx "${sdk_trees[0]##*:}/sim/visa32.dll" "$scratch/sdk" || fail "the SDK lacks the simulated instrument"
    (cd "$stage/native" && find "$docs/samples" -type f) | while read -r sample; do
        grep -qx "$sample" "$scratch/sdk" || fail "the SDK lacks $sample"
    done
}

# The machine's PATH, as Windows keeps it and gives it to a new process.
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
machine_path() { value_of "$environment_key" PATH; }
tools_folder='C:\Program Files\Zantrel\macroext\bin'
path_entries() {  # PATH: its entries, one a line, without empty ones
    tr ';' '\n' <<<"$1" | grep -v '^$' || true
}
# The tools by name from a new process, started from a folder without them:
# Wine gives a process started from outside the machine's environment, and
# finds the program on its PATH as CreateProcess does.
elsewhere=$scratch/elsewhere
mkdir -p "$elsewhere"
tool_by_name() {  # ARGS...
    (cd "$elsewhere" && run_in "$wine" suitecfg "$@" && tr -d '\r' <"$scratch/out")
}
tools_on_path() {
    [ "$(path_entries "$(machine_path)" | grep -cixF "$tools_folder")" -eq 1 ] ||
        fail "the machine's PATH does not name $tools_folder once: $(machine_path)"
    tool_by_name --version | grep -qx "suitecfg $version.*" ||
        fail "suitecfg --version by name from a new process printed: $(tool_by_name --version)"
    # A command prompt too, unless Wine's own faults stand in its way: its
    # msiexec leaves the separator of an entry it took out (the next install
    # appends after an empty entry), and its cmd ends the search of PATH at
    # an empty entry.
    (cd "$elsewhere" && run_in "$wine" cmd /c "suitecfg --version")
    if ! tr -d '\r' <"$scratch/out" | grep -qx "suitecfg $version.*"; then
        grep -q ';;' <<<"$(machine_path)" || fail "cmd /c suitecfg --version printed: $(cat "$scratch/out")"
        echo "  NOTE: Wine's cmd does not look past the empty entry in PATH that Wine's msiexec left: $(machine_path)"
    fi
}
tools_off_path() {  # WHEN
    path_entries "$(machine_path)" >"$scratch/path-now"
    path_entries "$path_before" | cmp -s - "$scratch/path-now" ||
        fail "the machine's PATH is not as before $1: $(machine_path), before: $path_before"
    [ "$(machine_path)" = "$path_before" ] ||
        echo "  NOTE: Wine's msiexec leaves the separator of the entry it took out of PATH: '$(machine_path)', before: '$path_before'"
    ! tool_by_name --version | grep -q "suitecfg $version" || fail "suitecfg is still found by name $1"
}
# The files the installed tools' help names, each below the install folder.
help_names_installed_guide() {
    for tool in suitecfg macrorun; do
        run_in "$wine" "C:\\Program Files\\Zantrel\\macroext\\bin\\$tool.exe" --help
        named=$(tr -d '\r' <"$scratch/out" | grep -o 'share\\[^ ]*\.md' || true)
        [ -n "$named" ] || fail "$tool --help names no guide: $(cat "$scratch/out")"
        [ -f "$folder/$(tr '\\' / <<<"$named")" ] || fail "$tool --help names $named, which is not installed"
    done
}

path_before=$(machine_path)
[ -n "$path_before" ] || fail "the machine has no PATH"

# --- Windows before 7 refuses; the floor itself installs.
step "Windows Vista refuses the package (VersionNT 600)"
run_in "$wine" winecfg -v vista
[ "$status" -eq 0 ] || fail "winecfg -v vista exited $status"
msi /i "$v1" /qn /l*v "$(windows_path "$scratch/vista.log")"
[ "$status" -eq $((1603 & 255)) ] || fail "the package installed on Windows Vista (exit $status)"
says_why "$scratch/vista.log" "macroext requires Windows 7 or later"
[ -z "$(installed_files)" ] || fail "the refused package left files: $(installed_files | tr '\n' ' ')"
run_in "$wine" winecfg -v win7
[ "$status" -eq 0 ] || fail "winecfg -v win7 exited $status"

# --- Another maker's product ships a macroext.dll of its own in the 32-bit
# system folder and counts it in SharedDLLs: our uninstall lowers the count
# by ours and leaves the file for the other product.
step "a macroext.dll that another product counts outlives our uninstall"
shared_key='HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs'
shared_count() {  # SYSTEM_FOLDER_NAME: the count of its macroext.dll, or nothing
    # Wine keeps a 32-bit component's count in the 32-bit view: both views
    # are read.
    counts=()
    for view in /reg:64 /reg:32; do
        [ "$arch" = x64 ] || [ "$view" = /reg:32 ] || continue
        view_option=()
        [ "$arch" = x86 ] || view_option=("$view")
        run_in "$wine" reg query "$shared_key" "${view_option[@]}"
        counts+=($(tr -d '\r' <"$scratch/out" | awk -v name="c:\\windows\\$1\\macroext.dll" '
            tolower($1) == name && $2 == "REG_DWORD" { print $3 }'))
    done
    [ "${#counts[@]}" -eq 0 ] || echo $((${counts[@]/%/ +} 0))
}
shared_dlls=("$(basename "$system32")")
[ -z "$system64" ] || shared_dlls+=(system32)
counts_are() {  # WHEN COUNT32 [COUNT64]: the counts, empty for none
    expected=("$2" "${3:-}")
    for index in "${!shared_dlls[@]}"; do
        count=$(shared_count "${shared_dlls[$index]}")
        [ "$count" = "${expected[$index]}" ] ||
            fail "the shared count of ${shared_dlls[$index]}\\macroext.dll is '$count' $1, not '${expected[$index]}'"
    done
}
counts_are "before any install" "" ""
msi /i "$v1" ADDLOCAL=Runtime /qn
[ "$status" -eq 0 ] || fail "msiexec /i $(basename "$v1") ADDLOCAL=Runtime /qn exited $status"
counts_are "after our install" 1 1
msi /i "$other" /qn
[ "$status" -eq 0 ] || fail "the other maker's package did not install (exit $status)"
counts_are "after the other product's install" 2 1
msi /x "$v1" /qn
[ "$status" -eq 0 ] || fail "msiexec /x exited $status"
counts_are "after our uninstall" 1 ""
tools_off_path "after our uninstall"
[ -z "$system64" ] || [ ! -e "$system64/macroext.dll" ] || fail "our uninstall left the 64-bit macroext.dll, which only we counted"
if [ -f "$system32/macroext.dll" ]; then
    echo "  our uninstall left the other product's macroext.dll (count 1)"
else
    echo "  NOTE: Wine's msiexec deletes a file whose shared count stays above 0 (here 1, the other" \
         "product's); Windows keeps it. The counts are checked."
fi
msi /x "$other" /qn
[ "$status" -eq 0 ] || fail "the other maker's package did not uninstall (exit $status)"
counts_are "after both uninstalls" "" ""
[ ! -e "$system32/macroext.dll" ] || fail "the last uninstall left the 32-bit macroext.dll"

# --- The runtime alone, without the SDK (on Windows 7); the SDK added and
# removed again; the runtime's uninstall.
step "installing the runtime alone (ADDLOCAL=Runtime) on Windows 7"
msi /i "$v1" ADDLOCAL=Runtime /qn
[ "$status" -eq 0 ] || fail "msiexec /i $(basename "$v1") ADDLOCAL=Runtime /qn exited $status"
runtime_in_place "$version"
[ -z "$(sdk_files)" ] || fail "the runtime alone holds SDK files: $(sdk_files | tr '\n' ' ')"
help_names_installed_guide
tools_on_path
echo "  suitecfg by name: $(tool_by_name --version)"
suite_untouched "after the install of the runtime" "Tessaline macroext "
run_in "$wine" winecfg -v win10
[ "$status" -eq 0 ] || fail "winecfg -v win10 exited $status"

step "adding the SDK to the installed runtime (ADDLOCAL=SDK)"
msi /i "$v1" ADDLOCAL=SDK /qn
[ "$status" -eq 0 ] || fail "msiexec /i $(basename "$v1") ADDLOCAL=SDK /qn exited $status"
runtime_in_place "$version"
sdk_in_place
step "removing the SDK again, by the product code (REMOVE=SDK)"
msi /i "$(property "$v1" ProductCode)" REMOVE=SDK /qn
[ "$status" -eq 0 ] || fail "msiexec /i $(property "$v1" ProductCode) REMOVE=SDK /qn exited $status"
runtime_in_place "$version"
[ -z "$(sdk_files)" ] || fail "REMOVE=SDK left SDK files: $(sdk_files | tr '\n' ' ')"
left=$(find "$folder" -mindepth 1 -type d -empty | sed "s|^$folder/||" | sort | tr '\n' ' ')
[ -z "$left" ] || echo "  NOTE: Wine's msiexec leaves the SDK's emptied folders until the uninstall: $left"
tools_on_path

step "a rebuild of $version over the runtime alone"
msi /i "$v1b" /qn
[ "$status" -eq 0 ] || fail "installing the rebuild of $version over the runtime alone exited $status"
runtime_in_place "$version"
grep -q "Rebuilt as $version." "$folder/$docs/THIRD-PARTY-NOTICES.txt" || fail "the rebuild did not install its files"
# Windows Installer carries the installed features over to the new product
# (MigrateFeatureStates, the upgrade row's MigrateFeatures, checked above);
# Wine's msiexec installs the new product's default features.
if [ -n "$(sdk_files)" ]; then
    echo "  NOTE: Wine's msiexec does not carry the features over in an upgrade: the SDK, absent before, came with it"
    msi /i "$v1b" REMOVE=SDK /qn
    [ "$status" -eq 0 ] && [ -z "$(sdk_files)" ] || fail "REMOVE=SDK after the rebuild exited $status or left: $(sdk_files | tr '\n' ' ')"
fi

step "uninstalling the runtime"
msi /x "$v1b" /qn
[ "$status" -eq 0 ] || fail "msiexec /x exited $status"
nothing_left "after uninstalling the runtime"
tools_off_path "after uninstalling the runtime"
[ ! -e "$maker_folder" ] || fail "the uninstall left $(find "$maker_folder" | sed "s|^$prefix/drive_c/||" | tr '\n' ' ')"
suite_untouched "after uninstalling the runtime" "Tessaline "

# --- The default install: everything, with the SDK.
step "installing the default features (everything)"
make_suite_file
msi /i "$v1" /qn
[ "$status" -eq 0 ] || fail "msiexec /i $(basename "$v1") /qn exited $status"
runtime_in_place "$version"
sdk_in_place
suite_untouched "after the install" "Tessaline macroext "

# --- Clients in another folder load macroext.dll by name.
step "clients load macroext.dll by name"
clients=$scratch/clients
mkdir -p "$clients"
compilers=(i686-w64-mingw32-gcc-posix:x86)
[ "$arch" = x86 ] || compilers+=(x86_64-w64-mingw32-gcc-posix:x64)
for entry in "${compilers[@]}"; do
    compiler=${entry%%:*}
    bits=${entry##*:}
    "$compiler" -O2 -Wall -Werror -o "$clients/load_$bits.exe" "$source/tests/installer/load_by_name.c" -lversion ||
        fail "could not build the $bits client"
    loader=/usr/lib/wine/wine
    [ "$bits" = x86 ] || loader=/usr/lib/wine/wine64
    (cd "$clients" && run_in "$loader" "$clients/load_$bits.exe"; exit "$status") ||
        fail "the $bits client could not load macroext.dll: $(cat "$scratch/out")"
    answer=$(tr -d '\r' <"$scratch/out")
    echo "  $bits client: $answer"
    case "$answer" in
        *"($bits)") ;;
        *) fail "the $bits client loaded a macroext.dll of another architecture: $answer" ;;
    esac
done
run_in "$wine" "C:\\Program Files\\Zantrel\\macroext\\bin\\macrorun.exe" --version
grep -q "$version" "$scratch/out" || fail "the installed macrorun --version says: $(cat "$scratch/out")"
# The installed macrorun finds the installed SDK's simulator of its own
# architecture.
sdk_arch=win64
[ "$arch" = x64 ] || sdk_arch=win32
installed='C:\Program Files\Zantrel\macroext'
run_in "$wine" "$installed\bin\macrorun.exe" "$installed\share\doc\macroext\samples\bring_up.macro" \
    --sim "$installed\\$sdk_arch\\sim\\instruments.json"
[ "$status" = 0 ] && grep -q 'id       0x5A17' "$scratch/out" ||
    fail "the installed macrorun --sim did not run on the installed simulator: $(cat "$scratch/out")"

# --- A rebuild of the same version replaces the installed one: one entry,
# the rebuild's files, the features kept, the tools on PATH once.
step "a rebuild of $version replaces the installed one"
[ "$(property "$v1" ProductCode)" != "$(property "$v1b" ProductCode)" ] || fail "the rebuild has the build's product code"
msi /i "$v1b" /qn
[ "$status" -eq 0 ] || fail "installing the rebuild of $version exited $status"
runtime_in_place "$version"
grep -q "Rebuilt as $version." "$folder/$docs/THIRD-PARTY-NOTICES.txt" || fail "the rebuild did not install its files"
sdk_in_place
tools_on_path
suite_untouched "after the rebuild" "Tessaline macroext "

# --- A repair restores a deleted DLL.
step "repair"
rm "$system32/macroext.dll"
msi /fa "$v1b" /qn
if [ -f "$system32/macroext.dll" ]; then
    echo "  msiexec /fa restored macroext.dll"
else
    # Wine's msiexec does not carry out /f (it exits $status and changes
    # nothing); the same repair through properties, as /fa sets them, does.
    echo "  NOTE: msiexec /fa does not repair under Wine (exit $status, the DLL still missing);" \
         "repairing with REINSTALL=ALL REINSTALLMODE=omus"
    msi /i "$v1b" REINSTALL=ALL REINSTALLMODE=omus /qn
    [ "$status" -eq 0 ] || fail "the repair exited $status"
    [ -f "$system32/macroext.dll" ] || fail "the repair did not restore macroext.dll"
fi
runtime_in_place "$version"
suite_untouched "after the repair" "Tessaline macroext "

# --- A higher version upgrades in place; the lower one then refuses.
step "upgrade to $higher"
msi /i "$v2" /qn
[ "$status" -eq 0 ] || fail "the upgrade to $higher exited $status"
runtime_in_place "$higher"
grep -q "Upgraded to $higher." "$folder/$docs/THIRD-PARTY-NOTICES.txt" || fail "the upgrade did not install the new files"
[ -f "$folder/win32/include/macroext.h" ] || fail "the upgrade dropped the SDK"
tools_on_path
suite_untouched "after the upgrade" "Tessaline macroext "

step "downgrade to $version refused"
msi /i "$v1" /qn /l*v "$(windows_path "$scratch/downgrade.log")"
[ "$status" -eq $((1603 & 255)) ] || fail "installing $version over $higher exited $status, not 1603 & 255"
says_why "$scratch/downgrade.log" "A newer version of macroext is already installed"
runtime_in_place "$higher"

# --- The uninstall leaves nothing of the product; the maker's folder stays
# for the suite's file.
step "uninstall"
msi /x "$v2" /qn
[ "$status" -eq 0 ] || fail "msiexec /x exited $status"
nothing_left "after the uninstall"
tools_off_path "after the uninstall"
find "$maker_folder" | sed "s|^$maker_folder||" | sort | tr '\n' ' ' >"$scratch/folders"
[ "$(cat "$scratch/folders")" = " /Tessaline /Tessaline/BEXL.INI " ] ||
    fail "the maker's folder holds, after the uninstall: $(cat "$scratch/folders")"
suite_untouched "after the uninstall" "Tessaline "
msi /x "$v2" /qn
[ "$status" -eq 0 ] || fail "uninstalling a package that is not installed exited $status"

# Wine's msiexec raises a shared count at every transaction that keeps the
# component (adding or removing a feature, a repair), and lowers it once at
# the uninstall: what it leaves is reported, not judged.
left_counts=""
for name in "${shared_dlls[@]}"; do
    count=$(shared_count "$name")
    [ -z "$count" ] || left_counts+=" $name\\macroext.dll $count"
done
[ -z "$left_counts" ] || echo "  NOTE: Wine's msiexec leaves shared counts after the uninstall:$left_counts"
echo "macroext-$version-$arch.msi: refused below Windows 7, runtime on PATH, SDK added and removed, installed," \
     "loaded by name, rebuilt, repaired, upgraded to $higher, downgrade refused, uninstalled; shared counts kept;" \
     "the suite's keys and file untouched"
