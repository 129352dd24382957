# Installs the DLL with its import library, the support library, the headers
# and a CMake package, so that a client build can say find_package(macroext).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS macroext macroext_support macroext_options
  EXPORT macroextTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES macro/macroext.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY common platform config gpib diag
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/macroext
  FILES_MATCHING PATTERN "*.h")

install(EXPORT macroextTargets
  NAMESPACE macroext::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/macroext)
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/macroextConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/macroextConfig.cmake
  "include(\${CMAKE_CURRENT_LIST_DIR}/macroextTargets.cmake)\n")
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/macroextConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/macroextConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/macroext)
