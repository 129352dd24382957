#!/bin/sh
# Builds the lab program (this folder) as a lab builds it, from the SDK alone:
# installs the build tree into an empty folder, configures this folder
# against that install's CMake package with the build's toolchain, builds it
# and runs it under the build's Wine prefix, in its own folder beside the
# simulator's DLL, on its own instrument file and with a trace.
#   check_lab.sh BUILD_DIR SOURCE_DIR TOOLCHAIN RUNNER
set -eu
build=$1
source=$2
toolchain=$3
runner=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

sdk="$scratch/sdk"
cmake --install "$build" --prefix "$sdk" >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "the build does not install"; }
[ -f "$sdk/include/visasim/visa.h" ] && [ -f "$sdk/include/visasim/visatype.h" ] ||
    fail "the SDK has no include/visasim/visa.h and visatype.h"

lab="$scratch/lab"
cmake -S "$source/tests/lab" -B "$lab" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dmacroext_DIR="$sdk/lib/cmake/macroext" >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; fail "the lab program does not configure against the SDK"; }
cmake --build "$lab" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log"; fail "the lab program does not build against the SDK"; }

export MACROEXT_WINEPREFIX="$build/wineprefix"
cd "$lab"
MACROEXT_SIM_FILE=lab_instruments.json MACROEXT_SIM_TRACE=lab_trace.jsonl "$runner" "$lab/lab_program.exe" ||
    { [ -f lab_trace.jsonl ] && { echo "--- trace:"; cat lab_trace.jsonl; }; fail "the lab program's checks failed"; }
echo "the lab program built from the SDK and ran on the simulator"
