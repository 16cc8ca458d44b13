# tesselink_module(NAME [DEPS lib...] [TEST_DEPS lib...])
#
# Builds the folder NAME as the library tesselink_NAME from every .cpp in it
# except the *_test.cpp files, which become the test program NAME_tests.
# The repository root is the include root, so headers are included as
# "number/decimal_number.h".
function(tesselink_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(lib_sources ${all_sources})
  list(FILTER lib_sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER lib_sources EXCLUDE REGEX "/main\\.cpp$")
  set(test_sources ${all_sources})
  list(FILTER test_sources INCLUDE REGEX "_test\\.cpp$")

  if(lib_sources)
    add_library(tesselink_${name} STATIC ${lib_sources})
    target_include_directories(tesselink_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(tesselink_${name} PUBLIC ${ARG_DEPS} PRIVATE tesselink_warnings)
  else()
    # A module of headers only so far.
    add_library(tesselink_${name} INTERFACE)
    target_include_directories(tesselink_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(tesselink_${name} INTERFACE ${ARG_DEPS})
  endif()

  if(test_sources)
    add_executable(${name}_tests ${test_sources})
    target_link_libraries(${name}_tests PRIVATE tesselink_${name} ${ARG_TEST_DEPS}
                          GTest::gtest GTest::gtest_main GTest::gmock tesselink_warnings)
    # The viewer's screen tests (and every test that shares their fixtures,
    # testing/viewer_fixtures.h) compare with the readable expected screens
    # kept in viewer/testdata.
    target_compile_definitions(${name}_tests PRIVATE
                               TESSELINK_VIEWER_TESTDATA="${PROJECT_SOURCE_DIR}/viewer/testdata")
    # A cross build's tests run under the emulator, whose own handling of
    # the host's signals a test of a child's signal mask would see.
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      target_compile_definitions(${name}_tests PRIVATE TESSELINK_TESTS_EMULATED=1)
    endif()
    gtest_discover_tests(${name}_tests
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${name})
  endif()
endfunction()
