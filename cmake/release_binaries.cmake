# The binaries that ship are built with debug information for the project's
# own code and stripped after the link. The debug information goes to
# <file>.debug beside the binary, which names it (with a CRC of its content)
# in its .gnu_debuglink section, so that gdb finds it when the two lie in one
# folder. The debug files install only with the component "debug", which is
# not part of a full install (nor of the release ZIP): scripts/package.sh
# makes the debug ZIP of it.
#
#   macroext_release_binary(<target> <install folder>)
#
# is called in the folder that defines the target (a post-build step can only
# be added there), with the folder below the install prefix where the target
# installs. A program also gets the application manifest
# common/program.manifest (requestedExecutionLevel asInvoker): MinGW links
# it as a resource, MSVC's linker merges it into the manifest it embeds. Every program and DLL that macroext_shipped builds must be one:
# macroext_check_release_binaries() (install.cmake) fails the configure when
# one is not.
function(macroext_release_binary target destination)
  set_property(GLOBAL APPEND PROPERTY MACROEXT_RELEASE_BINARIES ${target})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    if(MSVC)
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/common/program.manifest)
    else()
      target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/program_manifest.rc)
    endif()
  endif()
  if(NOT MINGW)
    return()
  endif()
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "stripping the shipped binaries needs objcopy (set CMAKE_OBJCOPY)")
  endif()
  target_compile_options(${target} PRIVATE -g)
  # Bare file names, in the output folder: the debug link holds only the
  # name, and no build path reaches either file.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all $<TARGET_FILE_NAME:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
  install(FILES $<TARGET_FILE:${target}>.debug
    DESTINATION ${destination}
    COMPONENT debug
    EXCLUDE_FROM_ALL)
endfunction()

# The manifest as a resource: 1 of type RT_MANIFEST (24), which Windows reads
# when it creates the process.
# (Written only when it changes, so that a configure rebuilds nothing.)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/program_manifest.rc
  CONTENT "1 24 \"${PROJECT_SOURCE_DIR}/common/program.manifest\"\n")

# Once every folder has added its targets (install.cmake defers the call):
# fails when a program or DLL that ships is not stripped by the above, and
# builds the project's static and object libraries that the shipped binaries
# link with debug information too, so that each debug file covers all of the
# project's code in its binary.
function(macroext_check_release_binaries)
  get_property(release_binaries GLOBAL PROPERTY MACROEXT_RELEASE_BINARIES)
  get_property(shipped TARGET macroext_shipped PROPERTY MANUALLY_ADDED_DEPENDENCIES)
  foreach(target IN LISTS shipped)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$" AND NOT target IN_LIST release_binaries)
      message(FATAL_ERROR "${target} ships but is not stripped: call macroext_release_binary(${target} <folder>) where it is defined")
    endif()
  endforeach()
  if(NOT MINGW)
    return()
  endif()
  set(pending ${release_binaries})
  set(seen "")
  while(pending)
    list(POP_FRONT pending target)
    foreach(property IN ITEMS LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libraries ${target} ${property})
      foreach(library IN LISTS libraries)
        # $<BUILD_INTERFACE:x>, $<LINK_ONLY:x>: the library inside.
        string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" library "${library}")
        if(NOT TARGET "${library}" OR library IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${library})
        get_target_property(imported ${library} IMPORTED)
        get_target_property(type ${library} TYPE)
        if(NOT imported AND type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$")
          target_compile_options(${library} PRIVATE -g)
          list(APPEND pending ${library})
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
