# Cross-compiles for 32-bit Windows (x86) with Debian's mingw-w64 and runs the
# built programs under Wine's WoW64, in a 64-bit prefix.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
