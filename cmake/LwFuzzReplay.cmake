# Replays every committed input of one fuzz target once: its seed corpus fuzz/corpus/<name>/ and
# its regression seeds fuzz/regressions/<name>/ (either folder may be missing). Nothing is
# explored and nothing is written into the source tree, so the verdict depends on the inputs only.
# cmake -D FUZZER=<executable> -D NAME=<target> -D ROOT=<source root> -P LwFuzzReplay.cmake
set(dirs)
foreach(kind IN ITEMS corpus regressions)
  if(IS_DIRECTORY ${ROOT}/fuzz/${kind}/${NAME})
    list(APPEND dirs ${ROOT}/fuzz/${kind}/${NAME})
  endif()
endforeach()
# The limits scripts/fuzz.sh explores with.
execute_process(COMMAND ${FUZZER} -runs=0 -rss_limit_mb=2048 -timeout=10 -max_len=4194304 ${dirs}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME}: an input of ${dirs} failed (exit ${rc})")
endif()
