# The Windows build's unit tests, run under wine: the tests that hold on every system (the
# screen, the app against the fake host, the host parts both systems share) and the
# Windows host's own. GoogleTest is built from Debian's sources (TAV49_GOOGLETEST_SOURCE)
# with the cross compiler, as its own flags have it (its warnings are not this project's).
include(GoogleTest)
set(TAV49_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's source folder, built with the cross compiler for the Windows tests")
if(NOT EXISTS ${TAV49_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in TAV49_GOOGLETEST_SOURCE "
                      "(${TAV49_GOOGLETEST_SOURCE}): install the Debian package googletest "
                      "(bash scripts/install-deps.sh test) or name the folder with "
                      "-DTAV49_GOOGLETEST_SOURCE=PATH")
endif()
add_subdirectory(${TAV49_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_target_properties(gtest gmock gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)

# Every unit test but the end-to-end ones and those of the POSIX host's own parts.
file(GLOB shared_unit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
list(FILTER shared_unit_tests EXCLUDE REGEX "(_e2e_test|/windows_[^/]*|/posix_[^/]*)\\.cc$")
file(GLOB windows_unit_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows_*_test.cc)
list(FILTER windows_unit_tests EXCLUDE REGEX "_e2e_test\\.cc$")

# wine with its prefix in the build folder, quiet, and without the Mono and Gecko dialogs.
find_program(TAV49_WINE wine)
set(wine_environment WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
                     "WINEDLLOVERRIDES=mscoree,mshtml=")
if(TAV49_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${wine_environment} ${TAV49_WINE})
endif()

add_executable(tav49_tests ${shared_unit_tests} ${windows_unit_tests} strict_vt.cc)
target_link_libraries(tav49_tests PRIVATE tav49_app tav49_report gtest gmock gtest_main
                      tav49_test_warnings)

# The stand-in for gnuplot.exe that the wine tests of tav49-report.exe --plot put on PATH.
add_executable(fake_gnuplot fake_gnuplot.c)
target_link_libraries(fake_gnuplot PRIVATE tav49_warnings)
set_target_properties(fake_gnuplot PROPERTIES OUTPUT_NAME gnuplot
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fake-gnuplot)

if(NOT TAV49_WINE)
  message(STATUS "wine not found: the Windows tests are built but not run")
  add_test(NAME windows_tests_under_wine
           COMMAND ${CMAKE_COMMAND} -E echo "skipped: wine is not installed")
  set_tests_properties(windows_tests_under_wine PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:")
  return()
endif()

# Listing the tests starts wine, which makes the prefix on its first run.
gtest_discover_tests(tav49_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     PROPERTIES FIXTURES_REQUIRED wine_server)
# One wineserver for the whole run, started before the tests and ended after them
# (tests/wine_server.sh says why).
find_program(TAV49_WINESERVER wineserver REQUIRED)
add_test(NAME wine_server_started
         COMMAND env ${wine_environment} sh ${CMAKE_CURRENT_SOURCE_DIR}/wine_server.sh
                 ${TAV49_WINESERVER} start)
add_test(NAME wine_server_ended
         COMMAND env ${wine_environment} sh ${CMAKE_CURRENT_SOURCE_DIR}/wine_server.sh
                 ${TAV49_WINESERVER} end)
set_tests_properties(wine_server_started PROPERTIES FIXTURES_SETUP wine_server)
set_tests_properties(wine_server_ended PROPERTIES FIXTURES_CLEANUP wine_server)
