# Unit and end-to-end tests: one GoogleTest executable that links the library.
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  # Debian ships GoogleTest's sources; the Windows build compiles them itself.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(FERNWICK_GTEST gtest)
else()
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(WARNING "GoogleTest not found: the tests are not built (scripts/test.sh installs it)")
    return()
  endif()
  set(FERNWICK_GTEST GTest::gtest)
endif()

file(GLOB_RECURSE FERNWICK_TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
list(FILTER FERNWICK_TEST_SOURCES EXCLUDE REGEX "/tests/support/(posix|win32)/")
add_executable(fernwick_tests ${FERNWICK_TEST_SOURCES})
target_link_libraries(fernwick_tests PRIVATE fernwick_test_support ${FERNWICK_GTEST})
# Inputs that once broke the program, kept as regression cases.
target_compile_definitions(fernwick_tests PRIVATE
  FERNWICK_REGRESSIONS_DIR="${CMAKE_CURRENT_LIST_DIR}/../tests/regressions")
add_dependencies(fernwick_tests fernwick)
if(WIN32)
  target_link_options(fernwick_tests PRIVATE -static -static-libgcc -static-libstdc++)
endif()

set(FERNWICK_TEST_PROPERTIES TIMEOUT 300)
if(CMAKE_CROSSCOMPILING)
  # A persistent wineserver makes each of the many short Wine runs cheap.
  add_test(NAME wineserver_start COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh --start-server)
  add_test(NAME wineserver_stop COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh --stop-server)
  set_tests_properties(wineserver_start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wineserver_stop PROPERTIES FIXTURES_CLEANUP wine)
  list(APPEND FERNWICK_TEST_PROPERTIES FIXTURES_REQUIRED wine)

  # The program must run on a machine that has nothing installed.
  add_test(NAME ImportTable.OnlyWindowsSystemDlls
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/check-imports.sh $<TARGET_FILE:fernwick>)

  # The manifest and version resource read back from the built file, and its size.
  add_test(NAME WindowsProgram.ManifestVersionResourceAndSize
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/check-exe-resources.py
                   $<TARGET_FILE:fernwick> ${PROJECT_VERSION})

  # A drive's root is the root folder itself, not the drive's current folder.
  add_test(NAME DriveRoot.ParkedAndRestoredUnderWine
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/drive-root-check.sh $<TARGET_FILE:fernwick>)
  set_tests_properties(DriveRoot.ParkedAndRestoredUnderWine PROPERTIES
                       SKIP_RETURN_CODE 77 FIXTURES_REQUIRED wine TIMEOUT 120)

  # Trees cross between the builds: parked by one, restored by the other.
  add_test(NAME CrossBuild.ParkedByOneRestoredByTheOther
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/cross-roundtrip.sh
                   ${CMAKE_CURRENT_LIST_DIR}/../build/native/fernwick $<TARGET_FILE:fernwick>)
  set_tests_properties(CrossBuild.ParkedByOneRestoredByTheOther PROPERTIES
                       SKIP_RETURN_CODE 77 FIXTURES_REQUIRED wine TIMEOUT 300)

  # What Wine shows of a Unix symbolic link is still a link to the program.
  add_test(NAME Wine.UnixLinksAreLinks
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-unix-links.sh $<TARGET_FILE:fernwick>)
  set_tests_properties(Wine.UnixLinksAreLinks PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)
else()
  add_test(NAME ManualPage.CleanRoffSayingWhatTheReadmeSays
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/check-manual.sh
                   ${CMAKE_BINARY_DIR}/fernwick.1 ${CMAKE_CURRENT_LIST_DIR}/../README.md)
endif()

if(NOT CMAKE_CROSSCOMPILING)
  # Whatever happens to a run, every file comes home: the built program killed at every call
  # that changes the tree, short of space or inodes, racing another run on the same folder,
  # under a closed or full output, and in every state a power cut could leave it in
  # (scripts/robustness.py; a check skips when a tool or privilege it needs is missing).
  find_program(FERNWICK_PYTHON python3)
  set(FERNWICK_ROBUSTNESS_CHECKS kill disk-full concurrent closed-pipe race flush-order power-cut)
  # The sanitized program is several times slower: it is killed at every fourth call of each
  # kind (and the first and last), the plain one at every call; the power-cut check, which
  # runs the program up to three times for each of some two thousand states, replays every
  # sixteenth state with it, every state with the plain one.
  set(FERNWICK_KILL_STRIDE 1)
  set(FERNWICK_POWER_CUT_STRIDE 1)
  if(FERNWICK_SANITIZE)
    set(FERNWICK_KILL_STRIDE 4)
    set(FERNWICK_POWER_CUT_STRIDE 16)
  endif()
  foreach(check ${FERNWICK_ROBUSTNESS_CHECKS})
    if(FERNWICK_PYTHON)
      set(extra)
      if(check STREQUAL "kill")
        set(extra --stride ${FERNWICK_KILL_STRIDE})
      elseif(check STREQUAL "power-cut")
        set(extra --stride ${FERNWICK_POWER_CUT_STRIDE})
      endif()
      add_test(NAME Robustness.${check}
               COMMAND ${FERNWICK_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/../scripts/robustness.py
                       $<TARGET_FILE:fernwick> ${check} ${extra})
      set_tests_properties(Robustness.${check} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
    endif()
  endforeach()
  # Where no rename refuses to replace, files move by link and unlink: a run killed between
  # the two leaves one file under two names, which the next run must finish.
  if(FERNWICK_PYTHON)
    add_test(NAME Robustness.kill-without-noreplace
             COMMAND ${FERNWICK_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/../scripts/robustness.py
                     $<TARGET_FILE:fernwick> kill --without-noreplace --kinds linkat,unlinkat
                     --stride ${FERNWICK_KILL_STRIDE})
    set_tests_properties(Robustness.kill-without-noreplace
                         PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
  endif()
endif()

# On a terminal and on an interrupt, as a user sees it: "-test" and the progress line on a
# pseudo-terminal and through a pipe, and a parking run stopped by a signal (under Wine the
# SIGINT that Wine hands to the console's Ctrl-C handler).
add_test(NAME Console.TerminalOutputAndInterrupt
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/console-check.sh $<TARGET_FILE:fernwick>)
set_tests_properties(Console.TerminalOutputAndInterrupt PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
if(CMAKE_CROSSCOMPILING)
  set_tests_properties(Console.TerminalOutputAndInterrupt PROPERTIES FIXTURES_REQUIRED wine)
endif()

gtest_discover_tests(fernwick_tests
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 120
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  PROPERTIES ${FERNWICK_TEST_PROPERTIES})
