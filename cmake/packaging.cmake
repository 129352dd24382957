# The release package: the install (cmake/install.cmake) as one ZIP per
# architecture, macroext-<version>-win64.zip or -win32.zip, whose files lie in
# one folder of the same name. scripts/package.sh makes both.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME macroext)
set(CPACK_PACKAGE_VENDOR Zantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME macroext-${PROJECT_VERSION}-${MACROEXT_PACKAGE_ARCH})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
