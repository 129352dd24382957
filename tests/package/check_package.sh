#!/bin/sh
# Makes the release package of a build tree with CPack, unpacks it into an
# empty folder whose path holds blanks and non-ASCII characters, checks what
# it holds, and builds and runs a C and a C++ client and the packaged
# macrorun against it under the build's Wine prefix, with nothing but the
# package and the simulated instrument (the VISA double, copied into the
# clients' folder), then a C client and macrorun on the package's own
# simulator (sim/).
#   check_package.sh BUILD_DIR SOURCE_DIR VERSION ARCH TOOLCHAIN OTHER_TOOLCHAIN OBJDUMP VISA_DOUBLE RUNNER
set -eu
build=$1
source=$2
version=$3
arch=$4
toolchain=$5
other_toolchain=$6
objdump=$7
visa_double=$8
runner=$9

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The package, made from the build as it stands.
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >cpack.log 2>&1) ||
    { cat "$scratch/cpack.log"; fail "cpack could not make the package"; }
name=macroext-$version-$arch
zip=$scratch/cpack/$name.zip
[ -f "$zip" ] || fail "no $name.zip; cpack made: $(ls "$scratch/cpack")"

place="$scratch/pkg dir/ünïcode Ω"
mkdir -p "$place"
(cd "$place" && cmake -E tar xf "$zip")
package="$place/$name"
[ -d "$package" ] || fail "$name.zip does not unpack into the folder $name"

# Exactly what ships: no test doubles, no internal headers, nothing else.
{
    printf '%s\n' bin/macroext.dll bin/macrorun.exe bin/suitecfg.exe
    cat "$build/package-headers.txt"
    printf '%s\n' lib/libmacroext_support.a lib/macroext.dll.a lib/macroext.lib \
        lib/cmake/macroext/macroextConfig.cmake lib/cmake/macroext/macroextConfigVersion.cmake \
        lib/cmake/macroext/macroextTargets.cmake lib/cmake/macroext/macroextTargets-CONFIG.cmake \
        share/doc/macroext/GUIDE.md share/doc/macroext/LICENSE.txt share/doc/macroext/THIRD-PARTY-NOTICES.txt \
        sim/instruments.json sim/visa32.dll sim/ztvisa32.dll \
        include/visasim/visa.h include/visasim/visatype.h lib/visasim/libvisa32.a lib/visasim/visa32.lib
    if [ "$arch" = win64 ]; then
        printf '%s\n' sim/visa64.dll lib/visasim/libvisa64.a lib/visasim/visa64.lib
    fi
    for sample in "$source"/tools/macrorun/samples/*.macro; do
        echo "share/doc/macroext/samples/$(basename "$sample")"
    done
} | sort >"$scratch/expected"
(cd "$package" && find . -type f | sed 's|^\./||; s|macroextTargets-[a-z]*\.cmake$|macroextTargets-CONFIG.cmake|') |
    sort >"$scratch/shipped"
if ! diff -u "$scratch/expected" "$scratch/shipped" >"$scratch/contents.diff"; then
    cat "$scratch/contents.diff"
    fail "$name.zip does not hold exactly what ships (- missing, + extra)"
fi

# Every binary as a release carries it: stripped, its debug information in
# the debug ZIP beside where the binary lies, named by its debug link with
# the CRC of its content; a version resource naming its architecture and its
# copyright; a manifest asking for the caller's rights in every program.
binutils=${objdump%objdump}
debug_zip=$scratch/$name-debug.zip
bash "$source/scripts/debug-zip.sh" "$build" "$debug_zip" || fail "no debug ZIP"
debug_place=$scratch/debug
mkdir -p "$debug_place"
(cd "$debug_place" && cmake -E tar xf "$debug_zip")
[ -d "$debug_place/$name" ] || fail "the debug ZIP does not unpack into the folder $name"
if [ "$arch" = win64 ]; then arch_text=x64; else arch_text=x86; fi
crc32_bytes() { gzip -c <"$1" | tail -c 8 | head -c 4 | od -An -tx1 | tr -d ' \n'; }
binaries=$(cd "$package" && find . -type f \( -name '*.dll' -o -name '*.exe' \) | sed 's|^\./||' | sort)
[ -n "$binaries" ] || fail "the package holds no binaries"
for binary in $binaries; do
    module=$package/$binary
    debug_file=$debug_place/$name/$binary.debug
    ! "$objdump" -h "$module" | grep -q ' \.debug_' || fail "$binary carries debug information"
    ! "$objdump" -f "$module" | grep -q HAS_SYMS || fail "$binary carries a symbol table"
    [ -f "$debug_file" ] || fail "the debug ZIP has no $binary.debug"
    "$objdump" -h "$debug_file" | grep -q ' \.debug_info' || fail "$binary.debug holds no debug information"
    "${binutils}objcopy" --dump-section .gnu_debuglink="$scratch/link" "$module" "$scratch/discard" 2>/dev/null ||
        fail "$binary has no debug link"
    link_name=$(tr '\0' '\n' <"$scratch/link" | head -n 1)
    [ "$link_name" = "$(basename "$binary").debug" ] || fail "$binary links the debug file '$link_name'"
    link_crc=$(tail -c 4 "$scratch/link" | od -An -tx1 | tr -d ' \n')
    [ "$link_crc" = "$(crc32_bytes "$debug_file")" ] || fail "$binary's debug link does not match its debug file (CRC)"
    "${binutils}strings" -a -el "$module" >"$scratch/strings"
    description=$(grep -A1 -x FileDescription "$scratch/strings" | tail -n 1)
    case "$description" in
        *"($arch_text)") ;;
        *) fail "$binary's FileDescription '$description' does not name $arch_text" ;;
    esac
    grep -A1 -x LegalCopyright "$scratch/strings" | tail -n 1 | grep -q 'Copyright (C) .* Zantrel' ||
        fail "$binary has no LegalCopyright"
    case "$binary" in
        *.exe) grep -a -q 'requestedExecutionLevel level="asInvoker"' "$module" ||
                   fail "$binary has no manifest asking for asInvoker" ;;
    esac
done

# No path of the build machine in any file: in Unix and in Wine's form, and
# as a symbol name made of it (dlltool names an import library's symbols
# after the path it writes to).
wine_form() { printf 'Z:%s' "$1" | tr '/' '\\'; }
symbol_form() { printf '%s' "$1" | tr '/.-' '___'; }
for path in "$build" "$source" /work/; do
    found=$(grep -r -l -a -F -e "$path" -e "$(wine_form "$path")" "$package" "$debug_place" || true)
    [ -z "$found" ] || fail "the package names $path in: $found"
done
for path in "$build" "$source"; do
    found=$(grep -r -l -a -F -e "$(symbol_form "$path")" "$package" || true)
    [ -z "$found" ] || fail "the package names $path in a symbol in: $found"
done

# The programs need nothing beyond Windows and the package's own DLL.
allowed=" kernel32.dll advapi32.dll version.dll shell32.dll user32.dll ole32.dll msvcrt.dll ucrtbase.dll "
for module in "$package"/bin/* "$package"/sim/*.dll; do
    for dll in $("$objdump" -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
        case "$allowed" in *" $dll "*) continue ;; esac
        case "$dll" in api-ms-win-crt-*) continue ;; esac
        [ "$dll" = macroext.dll ] && [ "$(basename "$module")" != macroext.dll ] && continue
        fail "$(basename "$module") imports $dll, which neither Windows nor the package supplies"
    done
done

# The guide's C example, as the package's guide prints it, is built and run
# with the clients; it needs MacroExtAllocLow from the packaged
# macroext_low_memory.h.
guide_example=$scratch/guide_example.c
awk '/^A complete C program/ { wanted = 1 } wanted && /^```c$/ { inside = 1; next }
     inside && /^```$/ { exit } inside { print }' "$package/share/doc/macroext/GUIDE.md" >"$guide_example"
grep -q 'int main' "$guide_example" || fail "the guide holds no complete C program"
if ! grep -q MacroExtAllocLow "$package/include/macroext_low_memory.h"; then
    echo "NOTE: the guide's C example is not built: the package has no macroext_low_memory.h declaring MacroExtAllocLow"
    guide_example=
fi

# The clients, from the package alone.
client="$place/client"
cmake -S "$source/tests/package/client" -B "$client" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dmacroext_DIR="$package/lib/cmake/macroext" \
      -DMACROEXT_GUIDE_EXAMPLE="$guide_example" >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; fail "the clients do not configure against the package"; }
cmake --build "$client" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log"; fail "the clients do not build against the package"; }

cp "$package/bin/macroext.dll" "$visa_double" "$client/"
export MACROEXT_WINEPREFIX="$build/wineprefix"
cd "$client"
"$runner" "$client/c_client.exe" || fail "the C client did not run as expected"
"$runner" "$client/cpp_client.exe" || fail "the C++ client did not run as expected"
# The simulator's client in a folder of its own, with the package's
# sim/visa32.dll and its sample instruments beside it and no other VISA.
mkdir "$client/sim"
cp "$client/sim_client.exe" "$package/bin/macroext.dll" "$package/sim/visa32.dll" "$package/sim/instruments.json" \
   "$client/sim/"
(cd "$client/sim" && MACROEXT_SIM_FILE='' "$runner" "$client/sim/sim_client.exe") ||
    fail "the simulator's client did not run as expected"
# A lab's VISA program linked with macroext::visasim, in a folder of its own
# with the simulator's DLL (which its build copied beside it) and the
# package's sample instruments.
if [ "$arch" = win64 ]; then visa_dll=visa64.dll; else visa_dll=visa32.dll; fi
mkdir "$client/lab"
cp "$client/visasim_client.exe" "$client/$visa_dll" "$package/sim/instruments.json" "$client/lab/"
(cd "$client/lab" && MACROEXT_SIM_FILE='' "$runner" "$client/lab/visasim_client.exe") ||
    fail "the VISA program linked with macroext::visasim did not run as expected"
"$objdump" -p "$client/visasim_client.exe" | tr -d '\r' | grep -qi "DLL Name: $visa_dll" ||
    fail "the VISA program linked with macroext::visasim does not import from $visa_dll"
if [ -n "$guide_example" ]; then
    "$runner" "$client/guide_example.exe" 0x51 || fail "the guide's C example did not run as printed"
fi
# The packaged tool on a packaged sample, installed beside the VISA library
# it finds there (never in the current folder).
cp "$package/bin/macrorun.exe" "$client/"
"$runner" "$client/macrorun.exe" "../$name/share/doc/macroext/samples/bring_up.macro" \
          --resource VXI0::1::INSTR >"$scratch/macrorun.log" 2>&1 ||
    { cat "$scratch/macrorun.log"; fail "the packaged macrorun did not run the packaged sample"; }
# And on the packaged simulator, which it finds in ..\sim\ beside its bin\.
"$runner" "$package/bin/macrorun.exe" "../$name/share/doc/macroext/samples/bring_up.macro" \
          --sim "../$name/sim/instruments.json" --resource VXI0::3::INSTR >"$scratch/macrorun-sim.log" 2>&1 ||
    { cat "$scratch/macrorun-sim.log"; fail "the packaged macrorun did not run on the packaged simulator"; }
grep -q 'id       0x5A17' "$scratch/macrorun-sim.log" ||
    { cat "$scratch/macrorun-sim.log"; fail "the packaged macrorun's run on the simulator read no identification"; }

# macroext.lib serves MSVC's linker: a client of the MSVC ABI links with
# lld-link, /SAFESEH on x86, and imports the plain name from macroext.dll.
if [ "$arch" = win32 ]; then
    msvc_target=i686-pc-windows-msvc
    msvc_options="/safeseh /machine:x86"
else
    msvc_target=x86_64-pc-windows-msvc
    msvc_options="/machine:x64"
fi
msvc="$scratch/msvc"
mkdir -p "$msvc"
clang --target=$msvc_target -ffreestanding -I"$package/include" -c "$source/tests/package/msvc_client.c" \
      -o "$msvc/client.obj" >"$scratch/msvc.log" 2>&1 ||
    { cat "$scratch/msvc.log"; fail "the MSVC-ABI client does not compile against the package's header"; }
# shellcheck disable=SC2086
lld-link $msvc_options /entry:start /subsystem:console /nodefaultlib /out:"$msvc/client.exe" \
         "$msvc/client.obj" "$package/lib/macroext.lib" >"$scratch/msvc.log" 2>&1 ||
    { cat "$scratch/msvc.log"; fail "the MSVC-ABI client does not link against the package's macroext.lib"; }
"$objdump" -p "$msvc/client.exe" | tr -d '\r' | grep -q 'DLL Name: macroext.dll' ||
    fail "the MSVC-ABI client does not import from macroext.dll"
"$objdump" -p "$msvc/client.exe" | grep -Eq '^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+viMacroExt$' ||
    fail "the MSVC-ABI client does not import the plain name viMacroExt"

# The simulator's MSVC import library: a VISA program of the MSVC ABI links
# against it with the package's VISA header, and imports the plain names
# (the __stdcall ones and the variable-argument viPrintf) from the DLL.
visa_name=${visa_dll%.dll}
clang --target=$msvc_target -ffreestanding -I"$package/include/visasim" \
      -c "$source/tests/package/msvc_visasim_client.c" -o "$msvc/visasim_client.obj" >"$scratch/msvc.log" 2>&1 ||
    { cat "$scratch/msvc.log"; fail "the MSVC-ABI VISA program does not compile against include/visasim"; }
# shellcheck disable=SC2086
lld-link $msvc_options /entry:start /subsystem:console /nodefaultlib /out:"$msvc/visasim_client.exe" \
         "$msvc/visasim_client.obj" "$package/lib/visasim/$visa_name.lib" >"$scratch/msvc.log" 2>&1 ||
    { cat "$scratch/msvc.log"; fail "the MSVC-ABI VISA program does not link against lib/visasim/$visa_name.lib"; }
"$objdump" -p "$msvc/visasim_client.exe" | tr -d '\r' >"$scratch/msvc-imports"
grep -qi "DLL Name: $visa_dll" "$scratch/msvc-imports" || fail "the MSVC-ABI VISA program does not import from $visa_dll"
for name in viOpenDefaultRM viOpen viIn16 viPrintf viClose; do
    grep -Eq "^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+$name\$" "$scratch/msvc-imports" ||
        fail "the MSVC-ABI VISA program does not import the plain name $name"
done

# A client of the other architecture is told which package it needs.
if cmake -S "$source/tests/package/client" -B "$scratch/other-client" -G Ninja \
         -DCMAKE_TOOLCHAIN_FILE="$other_toolchain" -Dmacroext_DIR="$package/lib/cmake/macroext" >"$scratch/other.log" 2>&1; then
    fail "a client of the other architecture configured against the $arch package"
fi
# (CMake wraps the reason it prints.)
tr -s '\n ' '  ' <"$scratch/other.log" | grep -q "is the $arch package of macroext, for" ||
    { cat "$scratch/other.log"; fail "the refusal of the other architecture does not say why"; }
echo "$name.zip holds what ships, stripped, with version resources, manifests and debug files apart; its C and C++ clients${guide_example:+, the guide's C example}, a client of its simulator and macrorun built and ran from '$place'; an MSVC-ABI client linked with its macroext.lib, a VISA program with macroext::visasim and one of the MSVC ABI with its visasim import library"
