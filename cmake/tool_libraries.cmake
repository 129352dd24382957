# CLI11 and nlohmann/json, the header-only libraries of the command-line
# tools (Debian: libcli11-dev, nlohmann-json3-dev). Both throw, so the
# interface target below also turns exceptions on for the tool that links it;
# the DLL and the support library keep building without them.
#
# A cross build must not see the host's /usr/include as a whole (its C library
# headers would shadow mingw's), so there the two header folders are linked
# into a folder of the build tree of their own. A native build uses the
# folders where it finds them (set MACROEXT_CLI11_INCLUDE_DIR and
# MACROEXT_JSON_INCLUDE_DIR, e.g. to a vcpkg include folder).
if(TARGET macroext_tool_libraries)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  set(search PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH)
endif()
find_path(MACROEXT_CLI11_INCLUDE_DIR CLI/CLI.hpp ${search})
find_path(MACROEXT_JSON_INCLUDE_DIR nlohmann/json.hpp ${search})
if(NOT MACROEXT_CLI11_INCLUDE_DIR)
  message(FATAL_ERROR "CLI11 not found (Debian: apt-get install libcli11-dev); "
                      "set MACROEXT_CLI11_INCLUDE_DIR to the folder that holds CLI/CLI.hpp")
endif()
if(NOT MACROEXT_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "nlohmann/json not found (Debian: apt-get install nlohmann-json3-dev); "
                      "set MACROEXT_JSON_INCLUDE_DIR to the folder that holds nlohmann/json.hpp")
endif()

add_library(macroext_tool_libraries INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(staged ${CMAKE_BINARY_DIR}/tool-include)
  file(MAKE_DIRECTORY ${staged})
  file(CREATE_LINK ${MACROEXT_CLI11_INCLUDE_DIR}/CLI ${staged}/CLI SYMBOLIC)
  file(CREATE_LINK ${MACROEXT_JSON_INCLUDE_DIR}/nlohmann ${staged}/nlohmann SYMBOLIC)
  target_include_directories(macroext_tool_libraries SYSTEM INTERFACE ${staged})
else()
  target_include_directories(macroext_tool_libraries SYSTEM INTERFACE
    ${MACROEXT_CLI11_INCLUDE_DIR} ${MACROEXT_JSON_INCLUDE_DIR})
endif()

if(MSVC)
  target_compile_options(macroext_tool_libraries INTERFACE /W4 /WX /EHsc /permissive- /utf-8)
else()
  target_compile_options(macroext_tool_libraries INTERFACE -Wall -Wextra -Werror -fexceptions)
endif()
target_compile_definitions(macroext_tool_libraries INTERFACE
  WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
