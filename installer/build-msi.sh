#!/usr/bin/env bash
# Builds the Windows Installer package of one architecture with wixl, from
# installer/macroext.wxs and the install trees of the builds:
#
#   build-msi.sh ARCH VERSION OUTPUT WIN64_TREE WIN32_TREE
#
#   ARCH        x64 (64-bit Windows: both DLLs, the 64-bit tools, the SDK of
#               both architectures) or x86 (32-bit Windows: WIN64_TREE is not
#               read and may be "-")
#   VERSION     the product version, e.g. 1.0.0
#   *_TREE      what `cmake --install` of that architecture wrote
#
# The layout it hands to wixl, below the install folder
# (Program Files\Zantrel\macroext), as in the ZIPs where they agree:
#   bin\                       the tools of the package's architecture
#   share\doc\macroext\        the user's guide (the tools' help names
#                              it), LICENSE.txt, THIRD-PARTY-NOTICES.txt;
#                              the samples                           (SDK)
#   win64\, win32\             the install tree of each architecture
#                              without the tools and the documents:
#                              headers, libraries, CMake package, the
#                              simulated instrument                   (SDK)
# and macroext.dll of each architecture in its system folder.
#
# wixl drops what it does not know with no more than a message on standard
# error: such a message fails the build here.
set -euo pipefail
arch=$1
version=$2
output=$3
tree64=$4
tree32=$5
here=$(cd "$(dirname "$0")" && pwd)

case "$arch" in
    x64) native=$tree64 win64=yes ;;
    x86) native=$tree32 win64=no ;;
    *) echo "build-msi.sh: ARCH is x64 or x86, not $arch" >&2; exit 2 ;;
esac
docs=share/doc/macroext

work=$(mktemp -d)
trap '[ -n "${MACROEXT_KEEP_MSI_WORK:-}" ] || rm -rf "$work"' EXIT
layout=$work/layout
root=$layout/root
mkdir -p "$root/bin" "$root/$docs" "$layout/system32"

cp "$native"/bin/*.exe "$root/bin/"
cp -R "$native/$docs/." "$root/$docs/"
sdk_tree() {  # TREE FOLDER
    mkdir -p "$root/$2"
    cp -R "$1/." "$root/$2"
    rm -f "$root/$2"/bin/*.exe
    rm -rf "${root:?}/$2/$docs"
    find "$root/$2" -depth -type d -empty -delete
}
sdk_tree "$tree32" win32
cp "$tree32/bin/macroext.dll" "$layout/system32/"
if [ "$arch" = x64 ]; then
    sdk_tree "$tree64" win64
    mkdir -p "$layout/system64"
    cp "$tree64/bin/macroext.dll" "$layout/system64/"
fi

# One component per file, its identifiers and GUID derived from its path
# below the install folder, so that a file keeps its component from version
# to version. wixl-heat lists the whole folder at once (two lists would each
# define the folders they share); the features' component groups are then
# made from the files' paths.
(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | sed "s|^|$root/|") |
    wixl-heat -p "$root/" --component-group AllFiles --var var.RootDir --directory-ref INSTALLFOLDER --win64 \
    >"$layout/files.wxs"
# Each component and its file's path, as "Id path" lines.
sed -n 's|.*<Component .*Id="\([^"]*\)".*|\1|p; s|.*<File .*Source="$(var.RootDir)/\([^"]*\)".*|\1|p' "$layout/files.wxs" |
    paste -d ' ' - - >"$layout/components.txt"
group() {  # NAME INCLUDED [EXCLUDED]: extended regular expressions of paths
    echo "  <Fragment>"
    echo "    <ComponentGroup Id=\"$1\">"
    awk -v included="^($2)" -v excluded="${3:+^($3)\$}" '$2 ~ included && (excluded == "" || $2 !~ excluded) {
        print "      <ComponentRef Id=\"" $1 "\"/>" }' "$layout/components.txt"
    echo "    </ComponentGroup>"
    echo "  </Fragment>"
}
documents="$docs/GUIDE.md|$docs/LICENSE.txt|$docs/THIRD-PARTY-NOTICES.txt"
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
    group Tools 'bin/'
    group Documents "$documents"
    group SdkDoc "$docs/" "$documents"
    group SdkWin32 'win32/'
    [ "$arch" = x86 ] || group SdkWin64 'win64/'
    echo '</Wix>'
} >"$layout/groups.wxs"
listed=$(grep -c '<ComponentRef ' "$layout/groups.wxs")
[ "$listed" -eq "$(wc -l <"$layout/components.txt")" ] ||
    { echo "build-msi.sh: $listed of $(wc -l <"$layout/components.txt") files are in a feature" >&2; exit 1; }
sources=(macroext.wxs files.wxs groups.wxs)
cp "$here/macroext.wxs" "$layout/"

size_kb=$(du -sk --apparent-size "$root" "$layout"/system* | awk '{ total += $1 } END { print total }')
# wixl takes source paths relative to the folder it runs in.
if ! (cd "$layout" && wixl -a "$arch" -D Arch="$arch" -D Version="$version" -D SizeKB="$size_kb" \
        -D Win64="$win64" -D RootDir=root -o "$work/package.msi" "${sources[@]}") 2>"$work/wixl.log"; then
    cat "$work/wixl.log" >&2
    echo "build-msi.sh: wixl failed" >&2
    exit 1
fi
if grep -Eq 'no property named|CRITICAL|unimplemented' "$work/wixl.log"; then
    cat "$work/wixl.log" >&2
    echo "build-msi.sh: wixl dropped part of the package (above)" >&2
    exit 1
fi
# wixl leaves the File table's Version empty, and Windows Installer treats a
# file without one as data: it would not replace a macroext.dll that is
# already in the system folder, of any version. Every program and DLL gets
# the file version of its version resource (and, being versioned, no hash).
file_version() {  # FILE: a.b.c.d from the FileVersion text, or nothing
    x86_64-w64-mingw32-strings -a -el "$1" | grep -A1 -x FileVersion | sed -n '2s/^\([0-9.]*\).*$/\1/p' |
        awk -F. 'NF >= 1 && NF <= 4 { printf "%s.%s.%s.%s\n", $1, ($2 == "" ? 0 : $2), ($3 == "" ? 0 : $3), ($4 == "" ? 0 : $4) }'
}
{
    echo "SystemDll32 system32/macroext.dll"
    [ "$arch" = x86 ] || echo "SystemDll64 system64/macroext.dll"
    sed -n 's|.*<File Id="\([^"]*\)".*Source="$(var.RootDir)/\([^"]*\)".*|\1 root/\2|p' "$layout/files.wxs"
} | grep -E '\.(dll|exe)$' >"$layout/binaries.txt"
queries=""
while read -r id path; do
    binary_version=$(file_version "$layout/$path")
    [ -n "$binary_version" ] || { echo "build-msi.sh: $path has no file version" >&2; exit 1; }
    queries+="UPDATE \`File\` SET \`Version\` = '$binary_version' WHERE \`File\` = '$id';"
    queries+="DELETE FROM \`MsiFileHash\` WHERE \`File_\` = '$id';"
done <"$layout/binaries.txt"

# What wixl cannot say, written into its tables.
table() { msiinfo export "$work/package.msi" "$1" | tr -d '\r' | tail -n +4; }
# Both DLLs in the system folders count their file in the shared-DLL table
# (msidbComponentAttributesSharedDllRefCount is 8).
with_bit() {  # AWK PROGRAM: awk with with_bit(VALUE, BIT), VALUE with BIT set
    awk -F'\t' "function with_bit(value, bit) { return int(value / bit) % 2 ? value : value + bit } $1"
}
shared=$(table Component | with_bit '$1 ~ /^SystemDll(32|64)$/ {
    printf "UPDATE `Component` SET `Attributes` = %d WHERE `Component` = \047%s\047;\n", with_bit($4, 8), $1 }')
[ "$(grep -c . <<<"$shared")" -eq "$(grep -c '^SystemDll' "$layout/binaries.txt")" ] ||
    { echo "build-msi.sh: the system folders' DLL components are not all in the Component table" >&2; exit 1; }
queries+=$(tr -d '\n' <<<"$shared")
# The runtime cannot be left out in a dialog
# (msidbFeatureAttributesUIDisallowAbsent is 16): wixl reads Absent="disallow"
# and writes nothing.
queries+=$(table Feature | with_bit '$1 == "Runtime" {
    printf "UPDATE `Feature` SET `Attributes` = %d WHERE `Feature` = \047%s\047;", with_bit($8, 16), $1 }')
# A rebuild of this version replaces the installed one: the upgrade row
# (no minimum, this version as maximum) takes its maximum in
# (msidbUpgradeAttributesVersionMaxInclusive is 512). The attributes are
# part of the row's key, so the row is written again.
table Upgrade | awk -F'\t' -v version="$version" '$2 == "" && $3 == version && $7 == "WIX_UPGRADE_DETECTED"' >"$work/upgrade"
[ "$(wc -l <"$work/upgrade")" -eq 1 ] || { echo "build-msi.sh: wixl wrote no single upgrade row for older versions" >&2; exit 1; }
queries+=$(with_bit '{
    printf "DELETE FROM `Upgrade` WHERE `ActionProperty` = \047%s\047;", $7
    printf "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Language`, `Attributes`, `Remove`, `ActionProperty`)"
    printf " VALUES (\047%s\047, \047%s\047, \047%s\047, %d, \047%s\047, \047%s\047);", $1, $3, $4, with_bit($5, 512), $6, $7 }' <"$work/upgrade")
# The tools' folder at the end of the machine's PATH while the runtime is
# installed: "=" sets it at the install, "-" takes it out again at the
# uninstall, "*" is the machine's variable, "[~];" appends to what is there.
# Windows Installer tells the running programs (WM_SETTINGCHANGE).
queries+="CREATE TABLE \`Environment\` (\`Environment\` CHAR(72) NOT NULL, \`Name\` CHAR(255) NOT NULL LOCALIZABLE,"
queries+=" \`Value\` CHAR(255) LOCALIZABLE, \`Component_\` CHAR(72) NOT NULL PRIMARY KEY \`Environment\`);"
queries+="INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`)"
queries+=" VALUES ('ToolsOnPath', '=-*PATH', '[~];[INSTALLFOLDER]bin', 'ProductKey');"
queries+="INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300);"
queries+="INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200);"
# The folders the package made go when their feature goes, each only when
# it is empty (another product of the maker's, or the suite, may have files
# there): the maker's folder, the install folder and every folder below it.
# A folder gets one RemoveFile row for each feature with files below it,
# naming one of that feature's components (msidbRemoveFileInstallModeOnRemove
# is 2), so that removing the SDK alone takes win64\ and win32\ with it,
# and the uninstall the rest. wixl's RemoveFolder names only its own
# component's folder.
for name in Directory FeatureComponents Component; do table "$name" >"$work/$name"; done
queries+=$(awk -F'\t' '
    FILENAME ~ /Directory$/ { parent[$1] = $2; next }
    FILENAME ~ /FeatureComponents$/ { feature[$2] = $1; next }
    {
        for (folder = $3; folder != "" && folder != "INSTALLFOLDER"; folder = parent[folder]) {}
        if (folder != "INSTALLFOLDER") next
        for (folder = $3; ; folder = parent[folder]) {
            key = folder SUBSEP feature[$1]
            if (!(key in taken)) {
                taken[key] = 1
                printf "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `DirProperty`, `InstallMode`)"
                printf " VALUES (\047Remove%s%s\047, \047%s\047, \047%s\047, 2);", feature[$1], folder, $1, folder
            }
            if (folder == "ZantrelFolder") break
        }
    }' "$work/Directory" "$work/FeatureComponents" "$work/Component")
msibuild "$work/package.msi" -q "$queries"
mv "$work/package.msi" "$output"
