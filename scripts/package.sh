#!/usr/bin/env bash
# Makes the release packages: builds what ships for x64 and for x86 (release
# builds in build/wine and build/wine32, as the tests use them) and writes
# into dist/:
#   macroext-<version>-win64.zip, -win32.zip              the ZIPs
#   macroext-<version>-win64-debug.zip, -win32-debug.zip  their debug files
#   macroext-<version>-x64.msi, -x86.msi                  the Windows
#                                     Installer packages (installer/)
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install
mkdir -p dist
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for preset in wine wine32; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target macroext_shipped
    (cd "build/$preset" && cpack -B package >/dev/null)
    name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "build/$preset/CPackConfig.cmake")
    cp "build/$preset/package/$name.zip" dist/
    echo "dist/$name.zip"
    bash scripts/debug-zip.sh "build/$preset" "dist/$name-debug.zip"
    echo "dist/$name-debug.zip"
    cmake --install "build/$preset" --prefix "$stage/$preset" >/dev/null
done
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/wine/CPackConfig.cmake)
bash installer/build-msi.sh x64 "$version" "dist/macroext-$version-x64.msi" "$stage/wine" "$stage/wine32"
echo "dist/macroext-$version-x64.msi"
bash installer/build-msi.sh x86 "$version" "dist/macroext-$version-x86.msi" - "$stage/wine32"
echo "dist/macroext-$version-x86.msi"
