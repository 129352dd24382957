#!/usr/bin/env bash
# Writes the debug ZIP of a build tree: the debug files of its shipped
# binaries (the install component "debug"), in the folders where the
# binaries lie in the release ZIP and below the same top folder, so that
# unpacking both in one place puts each .debug file beside its binary,
# where a debugger finds it by the binary's debug link.
#
#   debug-zip.sh BUILD_DIR OUTPUT.zip
#   e.g. debug-zip.sh build/wine dist/macroext-1.0.0-win64-debug.zip
set -euo pipefail
build=$1
output=$2
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$name" ] || { echo "debug-zip.sh: $build has no CPackConfig.cmake" >&2; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --component debug --prefix "$stage/$name" >/dev/null
output_dir=$(cd "$(dirname "$output")" && pwd)
(cd "$stage" && cmake -E tar cf "$output_dir/$(basename "$output")" --format=zip "$name")
