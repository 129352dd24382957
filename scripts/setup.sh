# Sourced by the other scripts: installs what the build needs and is missing.
# Debian packages only; run as root (or with sudo available).

macroext_need_packages() {
    missing=""
    command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing="$missing g++-mingw-w64-x86-64-posix"
    command -v x86_64-w64-mingw32-windres >/dev/null 2>&1 || missing="$missing binutils-mingw-w64-x86-64"
    { command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ]; } || missing="$missing wine64"
    # The 32-bit (x86) build: its compiler, and the 32-bit Wine that runs
    # 32-bit programs under WoW64 beside wine64.
    command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || missing="$missing g++-mingw-w64-i686-posix"
    command -v i686-w64-mingw32-windres >/dev/null 2>&1 || missing="$missing binutils-mingw-w64-i686"
    [ -x /usr/lib/wine/wine ] || missing="$missing wine32:i386"
    # macroext.lib, the import library for MSVC's linker, is written by
    # llvm-dlltool; the package test links an MSVC-ABI client with clang and
    # lld-link.
    { command -v llvm-dlltool >/dev/null 2>&1 || command -v llvm-dlltool-14 >/dev/null 2>&1; } ||
        missing="$missing llvm"
    command -v clang >/dev/null 2>&1 || missing="$missing clang"
    command -v lld-link >/dev/null 2>&1 || missing="$missing lld"
    # The Windows Installer packages: wixl builds them, msibuild (msitools)
    # writes their files' versions, msiinfo reads their tables back in the
    # installer test.
    command -v wixl >/dev/null 2>&1 || missing="$missing wixl"
    { command -v msiinfo >/dev/null 2>&1 && command -v msibuild >/dev/null 2>&1; } || missing="$missing msitools"
    command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
    command -v ninja >/dev/null 2>&1 || missing="$missing ninja-build"
    command -v flock >/dev/null 2>&1 || missing="$missing util-linux"
    [ -f /usr/src/googletest/CMakeLists.txt ] || missing="$missing googletest"
    [ -f /usr/include/CLI/CLI.hpp ] || missing="$missing libcli11-dev"
    [ -f /usr/include/nlohmann/json.hpp ] || missing="$missing nlohmann-json3-dev"
    echo "$missing"
}

macroext_install() {
    missing=$(macroext_need_packages)
    [ -n "$missing" ] || return 0
    echo "Installing:$missing"
    as_root=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 || { echo "need root to install:$missing" >&2; return 1; }
        as_root="sudo"
    fi
    case "$missing" in
        *:i386*)
            if ! dpkg --print-foreign-architectures | grep -qx i386; then
                echo "Adding the i386 architecture to apt"
                $as_root dpkg --add-architecture i386
            fi ;;
    esac
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq || true
    # shellcheck disable=SC2086
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing </dev/null
}

# macroext_build_preset PRESET [BUILD ARGS...]: configures and builds one
# architecture (wine: x64 in build/wine, wine32: x86 in build/wine32).
macroext_build_preset() {
    preset=$1
    shift
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" "$@"
}

macroext_build() {
    macroext_build_preset wine "$@"
}

macroext_build32() {
    macroext_build_preset wine32 "$@"
}

# Stops the Wine servers of both build trees' prefixes.
macroext_stop_wine() {
    for tree in wine wine32; do
        "$MACROEXT_ROOT/tests/harness/wine-run.sh" --stop "$MACROEXT_ROOT/build/$tree/wineprefix"
    done
}

MACROEXT_ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$MACROEXT_ROOT" || exit 1
