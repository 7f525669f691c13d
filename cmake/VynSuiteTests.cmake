# Registers a GoogleTest program's tests with CTest one suite per CTest test: the program starts (the
# toolkit, its resources and skin, a keyring or a display of its own) once per suite instead of once per
# test case. Suites named as isolated keep one process per test case, for tests that need a process of
# their own.
#
# vyn_add_suite_tests(<target> WORKING_DIRECTORY <dir> LABELS <labels> TIMEOUT <seconds per test case>
#                     [ISOLATED <suite>...])
#
# As with gtest_discover_tests, the list is read from the built program (a step after its link) and CTest
# includes what that step wrote. Run as a script (cmake -P) this file is that step.

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    file(REMOVE "${CTEST_FILE}")
    message(FATAL_ERROR "Could not list the tests of ${TEST_EXECUTABLE} (${result}):\n${listing}")
  endif()

  # A suite line starts in the first column and ends in '.', a test line is indented; either may carry
  # a "  # GetParam() = ..." remark.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^[^ ].*\\.$")
      string(REGEX REPLACE "\\.$" "" suite "${line}")
      list(APPEND suites "${suite}")
      set(cases_${suite} "")
    else()
      string(STRIP "${line}" name)
      list(APPEND cases_${suite} "${name}")
    endif()
  endforeach()

  string(REPLACE "," ";" TEST_LABELS "${TEST_LABELS}")
  string(REPLACE "," ";" TEST_ISOLATED "${TEST_ISOLATED}")
  set(executor "")
  if(TEST_EXECUTOR)
    set(executor "[==[${TEST_EXECUTOR}]==]")
  endif()
  set(script "")
  # COST: on a first run, with no times recorded, the longest suites start first instead of last.
  macro(vyn_emit_test name filter count)
    math(EXPR limit "${TEST_TIMEOUT} * ${count}")
    string(APPEND script
      "add_test([==[${name}]==] ${executor} [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " LABELS [==[${TEST_LABELS}]==] TIMEOUT ${limit} COST ${count})\n")
  endmacro()
  foreach(suite IN LISTS suites)
    list(LENGTH cases_${suite} count)
    set(isolated OFF)
    foreach(candidate IN LISTS TEST_ISOLATED)
      # A typed or parameterized suite is isolated under its plain name too.
      if(suite STREQUAL candidate OR suite MATCHES "^(.*/)?${candidate}(/[0-9]+)?$")
        set(isolated ON)
      endif()
    endforeach()
    if(isolated)
      foreach(case IN LISTS cases_${suite})
        vyn_emit_test("${suite}.${case}" "${suite}.${case}" 1)
      endforeach()
    elseif(count GREATER 0)
      vyn_emit_test("${suite}.*" "${suite}.*" ${count})
    endif()
  endforeach()
  file(WRITE "${CTEST_FILE}" "${script}")
  return()
endif()

set(VYN_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vyn_add_suite_tests target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY;TIMEOUT" "LABELS;ISOLATED" ${ARGN})
  # Read when the build is generated: a caller may set the program's emulator after this call.
  set(emulator "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  # Lists cross the command line joined by commas.
  string(REPLACE ";" "," labels "${ARG_LABELS}")
  string(REPLACE ";" "," isolated "${ARG_ISOLATED}")
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_EXECUTOR=${emulator}"
            -D "TEST_WORKING_DIR=${ARG_WORKING_DIRECTORY}"
            -D "TEST_LABELS=${labels}"
            -D "TEST_TIMEOUT=${ARG_TIMEOUT}"
            -D "TEST_ISOLATED=${isolated}"
            -D "CTEST_FILE=${tests_file}"
            -P "${VYN_SUITE_TESTS_SCRIPT}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
