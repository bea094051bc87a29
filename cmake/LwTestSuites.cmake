# One CTest entry per test suite of a GoogleTest executable: "<executable>:<Suite>", which runs
# `<executable> --gtest_filter=<Suite>.*`. Starting a test executable (loading its libraries and
# relocating them) costs more than most unit tests take, so the tests of a suite share a process;
# the output of a failing entry names the failing test ("[  FAILED  ] <Suite>.<Test>").
#
# lw_test (cmake/LwHelpers.cmake) writes a small file that CTest reads before it runs: it includes
# this script when the executable is newer than its list of entries, and the list after that.
#
# lw_test_suites(EXECUTABLE <path> NAME <executable name> WORKING_DIR <dir> CTEST_FILE <out>
#                PROPERTIES <property> <value>...)

function(lw_test_suites)
  cmake_parse_arguments(S "" "EXECUTABLE;NAME;WORKING_DIR;CTEST_FILE" "PROPERTIES" ${ARGN})
  # The listing starts the executable once: a generous bound on a machine busy with other tests.
  execute_process(
    COMMAND "${S_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${S_WORKING_DIR}"
    TIMEOUT 120
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${S_EXECUTABLE} failed (${result}):\n${output}${errors}")
  endif()

  # A suite's line starts in the first column and ends its name with a dot, perhaps followed by
  # "  # TypeParam = …"; its tests' lines are indented.
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)

  set(props)
  foreach(p IN LISTS S_PROPERTIES)
    string(APPEND props " [==[${p}]==]")
  endforeach()
  set(content "# Written by cmake/LwTestSuites.cmake from `${S_NAME} --gtest_list_tests`.\n")
  foreach(suite IN LISTS suites)
    set(entry "${S_NAME}:${suite}")
    string(APPEND content
      "add_test([==[${entry}]==] [==[${S_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      # TestMain.cpp says so when every test of the process was skipped and none failed: a
      # suite with one skipped test among others that ran is not reported as skipped.
      "set_tests_properties([==[${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${S_WORKING_DIR}]==]"
      " SKIP_REGULAR_EXPRESSION [==[lw-test: every test was skipped]==]${props})\n")
  endforeach()
  if(NOT suites)
    string(APPEND content "add_test([==[${S_NAME}_HAS_NO_TESTS]==] [==[${S_NAME}_HAS_NO_TESTS]==])\n")
  endif()
  file(WRITE "${S_CTEST_FILE}" "${content}")
endfunction()
