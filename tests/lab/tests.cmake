# Registered by the product's tree (tests/CMakeLists.txt): the lab program,
# built from an install of this build tree and run under Wine.
if(CMAKE_CROSSCOMPILING AND MINGW)
  add_test(NAME VisasimLab.TheLabProgramBuildsFromTheSdkAndRuns
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_lab.sh
            ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${CMAKE_TOOLCHAIN_FILE} ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(VisasimLab.TheLabProgramBuildsFromTheSdkAndRuns PROPERTIES TIMEOUT 240)
endif()
