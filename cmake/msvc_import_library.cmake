# macroext.lib, the DLL's import library for MSVC's linker, written by
# llvm-dlltool from the .def the DLL is linked with. llvm-dlltool writes the
# short import format that MSVC's own tools write; binutils dlltool's objects
# carry no SafeSEH mark, so an x86 client linked with /SAFESEH (Visual
# Studio's default for Win32) would refuse them. On x86 the .def names the
# __stdcall function decorated (viMacroExt@12) and --kill-at makes the import
# the plain exported name, so that a client's __stdcall declaration resolves
# to it.
if(MSVC)
  # MSVC's own linker writes macroext.lib.
  return()
endif()
find_program(MACROEXT_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15 llvm-dlltool-16)
if(NOT MACROEXT_LLVM_DLLTOOL)
  message(FATAL_ERROR "llvm-dlltool not found (Debian: apt-get install llvm); it writes macroext.lib")
endif()

get_target_property(dll_folder macroext SOURCE_DIR)
get_target_property(dll_sources macroext SOURCES)
list(FILTER dll_sources INCLUDE REGEX "\\.def$")
list(LENGTH dll_sources def_count)
if(NOT def_count EQUAL 1)
  message(FATAL_ERROR "macroext is linked with ${def_count} .def files; the MSVC import library needs exactly one")
endif()
get_filename_component(dll_def ${dll_sources} ABSOLUTE BASE_DIR ${dll_folder})

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(dlltool_options -m i386 -k)
else()
  set(dlltool_options -m i386:x86-64)
endif()
set(msvc_import_library ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/macroext.lib)
# It runs in the output folder and is given the bare file name, so that no
# build path lands in the shipped library.
add_custom_command(OUTPUT ${msvc_import_library}
  COMMAND ${MACROEXT_LLVM_DLLTOOL} ${dlltool_options} -d ${dll_def}
          -D $<TARGET_FILE_NAME:macroext> -l macroext.lib
  WORKING_DIRECTORY ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}
  DEPENDS ${dll_def}
  COMMENT "Writing the MSVC import library macroext.lib"
  VERBATIM)
add_custom_target(macroext_msvc_import_library ALL DEPENDS ${msvc_import_library})
add_dependencies(macroext_shipped macroext_msvc_import_library)
install(FILES ${msvc_import_library} DESTINATION ${CMAKE_INSTALL_LIBDIR})
