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
#   share\doc\macroext\        LICENSE.txt, THIRD-PARTY-NOTICES.txt; the
#                              user's guide and the samples          (SDK)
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
notices="$docs/LICENSE.txt|$docs/THIRD-PARTY-NOTICES.txt"
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
    group Tools 'bin/'
    group Notices "$notices"
    group SdkDoc "$docs/" "$notices"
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
    version=$(file_version "$layout/$path")
    [ -n "$version" ] || { echo "build-msi.sh: $path has no file version" >&2; exit 1; }
    queries+="UPDATE \`File\` SET \`Version\` = '$version' WHERE \`File\` = '$id';"
    queries+="DELETE FROM \`MsiFileHash\` WHERE \`File_\` = '$id';"
done <"$layout/binaries.txt"
msibuild "$work/package.msi" -q "$queries"
mv "$work/package.msi" "$output"
