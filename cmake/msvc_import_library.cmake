# macroext.lib, the DLL's import library for MSVC's linker: a GNU-format
# import library, which link.exe accepts, written by dlltool from the .def the
# DLL is linked with. On x86 the .def names the __stdcall function decorated
# (viMacroExt@12) and --kill-at makes the import the plain exported name, so
# that a client's __stdcall declaration resolves to it.
if(MSVC)
  # MSVC's own linker writes macroext.lib.
  return()
endif()
if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES ${MINGW_TRIPLE}-dlltool dlltool REQUIRED)
endif()

get_target_property(dll_folder macroext SOURCE_DIR)
get_target_property(dll_sources macroext SOURCES)
list(FILTER dll_sources INCLUDE REGEX "\\.def$")
list(LENGTH dll_sources def_count)
if(NOT def_count EQUAL 1)
  message(FATAL_ERROR "macroext is linked with ${def_count} .def files; the MSVC import library needs exactly one")
endif()
get_filename_component(dll_def ${dll_sources} ABSOLUTE BASE_DIR ${dll_folder})

set(dlltool_options "")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(dlltool_options --kill-at)
endif()
set(msvc_import_library ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/macroext.lib)
# dlltool names the library's symbols after the output path it is given: it
# runs in the output folder and is given the bare file name, so that no build
# path lands in the shipped library.
add_custom_command(OUTPUT ${msvc_import_library}
  COMMAND ${CMAKE_DLLTOOL} ${dlltool_options} --input-def ${dll_def}
          --dllname $<TARGET_FILE_NAME:macroext> --output-lib macroext.lib
  WORKING_DIRECTORY ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}
  DEPENDS ${dll_def}
  COMMENT "Writing the MSVC import library macroext.lib"
  VERBATIM)
add_custom_target(macroext_msvc_import_library ALL DEPENDS ${msvc_import_library})
add_dependencies(macroext_shipped macroext_msvc_import_library)
install(FILES ${msvc_import_library} DESTINATION ${CMAKE_INSTALL_LIBDIR})
