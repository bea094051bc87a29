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

# lw_test(<name> <dir> LIBS <libs>...) builds one GoogleTest executable from a test folder.
function(lw_test name dir)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  lw_sources(srcs ${dir})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} lw_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${LW_ROOT} ${LW_GENERATED_DIR})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LW_TEST_DATA=${LW_ROOT}/tests/data;LW_SOURCE_DIR=${LW_ROOT}")
endfunction()

# lw_fuzz(<name> <source> LIBS <libs>...) builds a libFuzzer target and registers a short run
# over its seed corpus (fuzz/corpus/<name>) as a test.
function(lw_fuzz name source)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${LW_ROOT}/fuzz/corpus/${name})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus-${name})
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1
            $<TARGET_FILE:${name}> -max_total_time=20 -rss_limit_mb=2048 -timeout=10
            ${work} ${corpus})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  file(MAKE_DIRECTORY ${work})
endfunction()
