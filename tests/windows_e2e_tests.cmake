# End-to-end tests of tav49.exe from the windows preset's build folder, run under wine in a
# pseudo-terminal and read back through libvterm. wine renders the console API onto the
# terminal. They use the windows build's wine prefix and end its wineserver afterwards;
# where wine or the .exe is missing they are skipped with the reason. Every name begins
# with "wine/" (label "wine" too): the test preset windows-e2e runs them, the others leave
# them out by that name. Not by the label: ctest takes a -LE of the command line (such as
# -LE lab) and the preset's as one exclusion that a test must match both of.
set(TAV49_WINDOWS_BUILD_DIR ${PROJECT_SOURCE_DIR}/build/windows
    CACHE PATH "Build folder of the windows preset, whose tav49.exe the wine tests run")
# That build made from here (not part of "all"): the workflow preset windows-e2e builds it
# before this build and the tests, so they never depend on what was built before.
add_custom_target(windows_build
                  COMMAND ${CMAKE_COMMAND} --preset windows -B ${TAV49_WINDOWS_BUILD_DIR}
                  COMMAND ${CMAKE_COMMAND} --build ${TAV49_WINDOWS_BUILD_DIR}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} USES_TERMINAL VERBATIM)
find_program(TAV49_WINE wine)
find_program(TAV49_WINESERVER wineserver)
set(wine_prefix ${TAV49_WINDOWS_BUILD_DIR}/wine-prefix)

file(GLOB windows_e2e_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows_*_e2e_test.cc
     ${CMAKE_CURRENT_SOURCE_DIR}/windows_e2e_test.cc)
add_executable(tav49_windows_e2e_tests ${windows_e2e_sources} terminal_session.cc)
target_link_libraries(tav49_windows_e2e_tests PRIVATE tav49_screen PkgConfig::VTERM util
                      GTest::gtest GTest::gmock GTest::gtest_main tav49_test_warnings)
# The stand-in gnuplot.exe is the windows build's (tests/windows_tests.cmake); wine finds
# it through WINEPATH, on its Z: drive, which is the root of the file system.
target_compile_definitions(tav49_windows_e2e_tests PRIVATE
                           TAV49_BINARY="${TAV49_WINDOWS_BUILD_DIR}/tav49.exe"
                           TAV49_REPORT_BINARY="${TAV49_WINDOWS_BUILD_DIR}/tav49-report.exe"
                           TAV49_FAKE_GNUPLOT_DIR="Z:${TAV49_WINDOWS_BUILD_DIR}/fake-gnuplot"
                           TAV49_VERSION="${PROJECT_VERSION}"
                           TAV49_WINE="${TAV49_WINE}" TAV49_WINE_PREFIX="${wine_prefix}")
gtest_discover_tests(tav49_windows_e2e_tests DISCOVERY_TIMEOUT 30 TEST_PREFIX wine/
                     PROPERTIES TIMEOUT 300 LABELS wine FIXTURES_REQUIRED wine_prefix)

# The prefix is made (or brought up to date) once before the tests, so that no test sees
# wine's first-run messages; then one wineserver serves the whole run and is ended after
# it (tests/wine_server.sh says why). Without the .exe, or without wine, this first test
# fails saying what is missing: the tests that need it are then not run, and asking for
# them is no success.
set(wine_environment WINEPREFIX=${wine_prefix} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
if(TAV49_WINE AND TAV49_WINESERVER)
  add_test(NAME wine/prefix_made
           COMMAND env ${wine_environment}
                   sh -c "[ -e \"$1\" ] || { echo \"$1 is missing: build the windows preset\
 first (cmake --workflow --preset windows-e2e builds it and runs these)\"; exit 1; };\
 \"$0\" cmd /c exit >/dev/null 2>&1 && sh \"$2\" \"$3\" start"
                   ${TAV49_WINE} ${TAV49_WINDOWS_BUILD_DIR}/tav49.exe
                   ${CMAKE_CURRENT_SOURCE_DIR}/wine_server.sh ${TAV49_WINESERVER})
  add_test(NAME wine/prefix_server_ended
           COMMAND env ${wine_environment} sh ${CMAKE_CURRENT_SOURCE_DIR}/wine_server.sh
                   ${TAV49_WINESERVER} end)
  set_tests_properties(wine/prefix_made PROPERTIES FIXTURES_SETUP wine_prefix LABELS wine)
  set_tests_properties(wine/prefix_server_ended PROPERTIES FIXTURES_CLEANUP wine_prefix
                       LABELS wine)
else()
  add_test(NAME wine/prefix_made COMMAND sh -c
           "echo 'wine is not installed (bash scripts/install-deps.sh windows)'; exit 1")
  set_tests_properties(wine/prefix_made PROPERTIES FIXTURES_SETUP wine_prefix LABELS wine)
endif()
