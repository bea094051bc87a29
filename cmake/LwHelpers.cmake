# Every folder's sources are picked up by glob, so adding a file needs no CMake edit.

set(LW_ROOT ${CMAKE_SOURCE_DIR})

# lw_sources(<var> <dir>...) collects the .cpp/.c files of the given folders (not recursive).
function(lw_sources var)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# lw_library(<name> <STATIC|SHARED> <dir>...) builds one library from folders of sources.
function(lw_library name kind)
  lw_sources(srcs ${ARGN})
  if(NOT srcs)
    set(srcs ${LW_ROOT}/cmake/empty.cpp)
  endif()
  add_library(${name} ${kind} ${srcs})
  target_include_directories(${name} PUBLIC ${LW_ROOT} ${LW_GENERATED_DIR})
endfunction()

# lw_test_code_options(<target>) sets the compile options of test code.
function(lw_test_code_options target)
  # The test code itself is compiled unoptimised: what it tests is in the libraries, built as the
  # program is, and the test code's own work (setting up, comparing) is small beside theirs.
  # Unoptimised it compiles in less time than at -O1 (g++) and 40% less under clang.
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$" OR LW_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  # The fuzzers' coverage counters serve the fuzz targets only: a test program gains nothing from
  # them in its own code, which compiles in 40% less time without them (the libraries it links
  # keep theirs).
  if(LW_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# lw_test(<name> <dir> LIBS <libs>...) builds one GoogleTest executable from a test folder and
# adds it to the lw_tests target. In a ThreadSanitizer tree only the folder's threaded tests (those
# named in LW_THREADED_TESTS, as <folder>/<file> under tests/) and its helper sources (files not
# ending in _test.cpp) go in; a folder without threaded tests gives no executable there.
# TEST_PROPERTIES <property> <value>... are set on every CTest entry of the executable.
# Each test suite is one CTest entry ("<name>:<Suite>", cmake/LwTestSuites.cmake): its tests share
# one process. In the main tree EACH_TEST gives every test an entry of its own instead (tests that each start programs of
# their own and take long, so that CTest spreads them over its slots).
function(lw_test name dir)
  cmake_parse_arguments(T "EACH_TEST" "" "LIBS;TEST_PROPERTIES" ${ARGN})
  lw_sources(srcs ${dir})
  if(LW_SANITIZE STREQUAL "thread")
    set(kept)
    set(threaded FALSE)
    foreach(src IN LISTS srcs)
      file(RELATIVE_PATH rel ${LW_ROOT}/tests ${src})
      if(rel IN_LIST LW_THREADED_TESTS)
        set(threaded TRUE)
        list(APPEND kept ${src})
      elseif(NOT src MATCHES "_test\\.cpp$")
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(srcs ${kept})
    if(NOT threaded)
      return()
    endif()
  endif()
  if(NOT srcs)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY LW_TEST_TARGETS ${name})
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} lw_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${LW_ROOT} ${LW_GENERATED_DIR})
  lw_test_code_options(${name})
  # Every test file starts by parsing the test framework's header, over half of its compile time.
  # Under clang one precompiled copy halves the test code's compile time; g++ spends on loading
  # its larger precompiled file what it saves on parsing, so it parses. The copy is made once for
  # every test program, by a target of its own with the options common to them all (under clang a
  # program's own macro definitions and include folders may add to those of the header).
  if(LW_TEST_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    if(NOT TARGET lw_test_pch)
      add_library(lw_test_pch OBJECT ${LW_ROOT}/cmake/empty.cpp)
      target_link_libraries(lw_test_pch PRIVATE lw_test_main GTest::gtest GTest::gmock)
      lw_test_code_options(lw_test_pch)
      target_precompile_headers(lw_test_pch PRIVATE <gtest/gtest.h>)
    endif()
    target_precompile_headers(${name} REUSE_FROM lw_test_pch)
  endif()
  # Sanitizer trees list one entry per suite as well (never one per test: one process per test
  # would spend most of the time starting instrumented processes), so that no entry holds a whole
  # executable's tests and comes near CTest's bound on a busy machine.
  if(T_EACH_TEST AND NOT LW_SANITIZE)
    # NO_PRETTY_VALUES: test names never carry printed parameters (they may hold addresses, which
    # would make the test list differ from run to run).
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      NO_PRETTY_VALUES
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${T_TEST_PROPERTIES})
    return()
  endif()
  # The suites are listed when CTest starts (the executable may be newer than the configuration),
  # again only when the executable or the listing script changed.
  set(exe "$<TARGET_FILE:${name}>")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  set(script "${LW_ROOT}/cmake/LwTestSuites.cmake")
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${T_TEST_PROPERTIES})
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${list_file}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[${script}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${script}]==])
    lw_test_suites(EXECUTABLE [==[${exe}]==] NAME ${name} WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==]
                   CTEST_FILE [==[${list_file}]==]
                   PROPERTIES [==[${properties}]==])
  endif()
  include([==[${list_file}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# lw_fuzz(<name> <source> LIBS <libs>...) adds one libFuzzer target. Its source compiles once, with
# its entry points renamed (LwFuzzEntry_<name>, LwFuzzInit_<name> and LwFuzzLeaks_<name> for the
# leak checker's hook), into the object library <name>_entry, which goes into two programs:
#   - the replay program lw_fuzzers (fuzz/CMakeLists.txt), built with the tree, which runs the
#     target named by LW_FUZZ_TARGET and replays the target's committed inputs
#     (fuzz/corpus/<name>/ and fuzz/regressions/<name>/) as the test <name>: one link of the
#     instrumented libraries for every target;
#   - the executable <name> with the target alone (fuzz/FuzzSingle.cpp), for exploring: built only
#     when named (scripts/fuzz.sh does).
function(lw_fuzz name source)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY LW_FUZZ_TARGETS ${name})
  add_library(${name}_entry OBJECT ${source})
  target_link_libraries(${name}_entry PUBLIC ${F_LIBS})
  target_compile_definitions(${name}_entry PRIVATE
    LLVMFuzzerTestOneInput=LwFuzzEntry_${name} LLVMFuzzerInitialize=LwFuzzInit_${name}
    __lsan_default_suppressions=LwFuzzLeaks_${name})
  add_executable(${name} EXCLUDE_FROM_ALL ${LW_ROOT}/fuzz/FuzzSingle.cpp)
  target_compile_definitions(${name} PRIVATE LW_FUZZ_ONE=${name})
  target_link_libraries(${name} PRIVATE ${name}_entry)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -D FUZZER=$<TARGET_FILE:lw_fuzzers> -D NAME=${name} -D ROOT=${LW_ROOT}
            -P ${LW_ROOT}/cmake/LwFuzzReplay.cmake)
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "LW_FUZZ_TARGET=${name};QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endfunction()

# lw_build_tool(<target>) builds a program that runs during the build (a generator) without the
# sanitizers: it is not under test, and drawing with the uninstrumented Qt under ThreadSanitizer
# reports Qt's own threads.
function(lw_build_tool target)
  foreach(property IN ITEMS COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${target} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "^-fsanitize")
      set_target_properties(${target} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
endfunction()
