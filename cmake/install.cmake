# What ships, and where it lands below the install prefix (and in the release
# package, which is this install zipped):
#   bin/                 macroext.dll, suitecfg.exe, macrorun.exe
#   include/             macroext.h, macroext_low_memory.h, macroext.hpp
#   include/macroext/    the support layer's public headers, by folder
#   lib/                 macroext.dll.a (MinGW), macroext.lib (MSVC's linker),
#                        libmacroext_support.a
#   lib/cmake/macroext/  the CMake package: find_package(macroext)
#   share/doc/macroext/  the user's guide, the licence, the notices of what is
#                        linked into the binaries, the macro samples (macrorun
#                        installs those)
# and, with the component "debug" only, the shipped binaries' debug files
# beside where the binaries install (cmake/release_binaries.cmake).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The headers a client includes, and only those: the rest of config/,
# common/ and the other folders is the library's own. Each of these includes
# nothing but Windows, the C and C++ libraries and headers of this list (the
# package test compiles each one alone from the package). A new public
# header is added here and nowhere else.
set(MACROEXT_CLIENT_HEADERS
  macro/macroext.h
  macro/macroext_low_memory.h
  macro/macroext.hpp)
set(MACROEXT_SUPPORT_HEADERS
  platform/windows_version.h
  platform/object_naming.h
  config/suite_registry.h
  config/suite_settings.h
  config/suite_paths.h
  config/suite_tables.h
  gpib/gpib32_probe.h
  diag/event_log.h
  diag/io_ready.h)

# The architecture a package is for: in its name, and the one its CMake
# configuration accepts.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(MACROEXT_PACKAGE_ARCH win64)
  set(MACROEXT_OTHER_PACKAGE_ARCH win32)
else()
  set(MACROEXT_PACKAGE_ARCH win32)
  set(MACROEXT_OTHER_PACKAGE_ARCH win64)
endif()
math(EXPR MACROEXT_PACKAGE_BITS "${CMAKE_SIZEOF_VOID_P} * 8")

install(TARGETS macroext macroext_support
  EXPORT macroextTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(FILES ${MACROEXT_CLIENT_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(installed_headers "")
foreach(header IN LISTS MACROEXT_CLIENT_HEADERS)
  get_filename_component(name ${header} NAME)
  list(APPEND installed_headers ${CMAKE_INSTALL_INCLUDEDIR}/${name})
endforeach()
foreach(header IN LISTS MACROEXT_SUPPORT_HEADERS)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/macroext/${folder})
  list(APPEND installed_headers ${CMAKE_INSTALL_INCLUDEDIR}/macroext/${header})
endforeach()
# The list as installed, for the package test.
list(JOIN installed_headers "\n" installed_headers)
file(WRITE ${PROJECT_BINARY_DIR}/package-headers.txt "${installed_headers}\n")

# Everything the install takes, so that a package can be made without
# building the tests.
add_custom_target(macroext_shipped)
add_dependencies(macroext_shipped macroext macroext_support suitecfg macrorun)
# Checked once every folder has added what it ships.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL macroext_check_release_binaries)

include(${CMAKE_CURRENT_LIST_DIR}/msvc_import_library.cmake)

install(FILES doc/GUIDE.md THIRD-PARTY-NOTICES.txt DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A Windows user opens it by its extension.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME LICENSE.txt)

# The CMake package. The version check leaves the architecture to the
# configuration file, which refuses a client of the other one and says why.
install(EXPORT macroextTargets
  NAMESPACE macroext::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/macroext)
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/macroextConfigVersion.cmake
  COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/macroextConfig.cmake.in
  ${PROJECT_BINARY_DIR}/macroextConfig.cmake @ONLY)
install(FILES
  ${PROJECT_BINARY_DIR}/macroextConfig.cmake
  ${PROJECT_BINARY_DIR}/macroextConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/macroext)
