#!/usr/bin/env bash
# Makes the release packages: builds what ships for x64 and for x86 (release
# builds in build/wine and build/wine32, as the tests use them) and writes
# one ZIP per architecture into dist/:
#   dist/macroext-<version>-win64.zip, dist/macroext-<version>-win32.zip
set -euo pipefail
. "$(dirname "$0")/setup.sh"
macroext_install
mkdir -p dist
for preset in wine wine32; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --target macroext_shipped
    (cd "build/$preset" && cpack -B package >/dev/null)
    name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "build/$preset/CPackConfig.cmake")
    cp "build/$preset/package/$name.zip" dist/
    echo "dist/$name.zip"
done
