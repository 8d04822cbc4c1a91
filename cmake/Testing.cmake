# Tests: GoogleTest through CTest. Test executables stay out of the program folder.
if(KESTRION_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# kestrion_add_test(NAME name SOURCES ... LIBS ... [OWN_MAIN] [RESOURCE_LOCK lock])
# OWN_MAIN: the sources bring their own main() (e.g. one that creates a QApplication).
# RESOURCE_LOCK: its tests never run beside other tests holding the same lock
# (fixed addresses and ports).
function(kestrion_add_test)
  if(NOT KESTRION_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "OWN_MAIN" "NAME;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  set(lock)
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Tests that need the assembled program folder find it here.
  target_compile_definitions(${T_NAME} PRIVATE KESTRION_TEST_DIST="${KESTRION_DIST_DIR}")
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock}
    DISCOVERY_TIMEOUT 60)
endfunction()
