#!/bin/sh
# Installs the build into a scratch prefix and builds a client against it
# with find_package, as a client build of the suite does.
# and runs it, with the installed DLL beside it, under the build's Wine prefix.
#   check_package.sh BUILD_DIR TOOLCHAIN_FILE CLIENT_SOURCE_DIR RUNNER
set -eu
build=$1
toolchain=$2
client=$3
runner=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/install" >/dev/null
cmake -S "$client" -B "$scratch/client" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -Dmacroext_DIR="$scratch/install/lib/cmake/macroext" >/dev/null
cmake --build "$scratch/client"
cp "$scratch/install/bin/macroext.dll" "$scratch/client/"
MACROEXT_WINEPREFIX="$build/wineprefix" "$runner" "$scratch/client/client.exe"
echo "client built against the installed package and ran"
