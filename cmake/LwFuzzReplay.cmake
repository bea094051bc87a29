# Replays every committed input of one fuzz target once: its seed corpus fuzz/corpus/<name>/ and
# its regression seeds fuzz/regressions/<name>/ (either folder may be missing). Nothing is
# explored and nothing is written into the source tree, so the verdict depends on the inputs only.
# cmake -D FUZZER=<executable> -D NAME=<target> -D ROOT=<source root> [-D INPUT_LIMIT_MS=<ms>]
#       -P LwFuzzReplay.cmake
#
# The inputs are handed over one by one; the replay program writes the processor time each of
# them took (LW_FUZZ_CPU_TIMES, fuzz/FuzzDispatch.cpp), after the fuzzer's own line for it
# ("Executed <file> in <n> ms", clock time). Every input reads in well under a second of processor
# time under the sanitizers; an input that takes more than INPUT_LIMIT_MS of processor time fails
# the replay (a margin of ten). The verdict counts processor time, not the clock: beside other work
# on a busy machine an input's clock time grows many times over while its processor time does not.
# The fuzzer's own limit, on the clock, only ends an input that hangs. The slowest input is
# reported either way.
if(NOT DEFINED INPUT_LIMIT_MS)
  set(INPUT_LIMIT_MS 10000)
endif()
math(EXPR hard_limit_s "(12 * ${INPUT_LIMIT_MS} + 999) / 1000")

set(inputs)
foreach(kind IN ITEMS corpus regressions)
  if(IS_DIRECTORY ${ROOT}/fuzz/${kind}/${NAME})
    file(GLOB found LIST_DIRECTORIES false ${ROOT}/fuzz/${kind}/${NAME}/*)
    list(APPEND inputs ${found})
  endif()
endforeach()
list(LENGTH inputs count)
if(count EQUAL 0)
  message(STATUS "${NAME}: no committed inputs")
  return()
endif()
list(SORT inputs)

# The limits scripts/fuzz.sh explores with (the time limit aside).
set(ENV{LW_FUZZ_CPU_TIMES} 1)
execute_process(COMMAND ${FUZZER} -rss_limit_mb=2048 -timeout=${hard_limit_s} -max_len=4194304 ${inputs}
                RESULT_VARIABLE rc
                OUTPUT_VARIABLE out
                ERROR_VARIABLE out)

set(slowest_ms -1)
set(slowest "")
set(over "")
set(timed 0)
# The processor times written since the last input's "Executed" line are that input's runs (the
# fuzzer runs the first input twice): an input costs its longest run. Brackets and semicolons are
# taken out of the output first, as CMake's lists give them meanings of their own.
string(REGEX REPLACE "[][;]" " " lines "${out}")
string(REPLACE "\n" ";" lines "${lines}")
set(cpu_sum 0)
set(cpu_seen FALSE)
set(unmeasured "")
foreach(line IN LISTS lines)
  if(line MATCHES "^lw-fuzz: input of [0-9]+ bytes took ([0-9]+) ms of processor time$")
    if(CMAKE_MATCH_1 GREATER cpu_sum)
      set(cpu_sum ${CMAKE_MATCH_1})
    endif()
    set(cpu_seen TRUE)
  elseif(line MATCHES "^Executed (.*) in [0-9]+ ms$")
    set(file "${CMAKE_MATCH_1}")
    set(ms ${cpu_sum})
    if(NOT cpu_seen)
      string(APPEND unmeasured "\n  ${file}")
    endif()
    set(cpu_sum 0)
    set(cpu_seen FALSE)
    math(EXPR timed "${timed} + 1")
    if(ms GREATER slowest_ms)
      set(slowest_ms ${ms})
      set(slowest ${file})
    endif()
    if(ms GREATER INPUT_LIMIT_MS)
      string(APPEND over "\n  ${file}: ${ms} ms")
    endif()
  endif()
endforeach()
if(unmeasured)
  message(FATAL_ERROR "${NAME}: inputs executed without their processor time written:${unmeasured}")
endif()
set(slowest_name "${slowest}")
if(slowest)
  file(RELATIVE_PATH slowest_name ${ROOT} "${slowest}")
endif()
message(STATUS "${NAME}: ${timed} of ${count} inputs replayed, the slowest ${slowest_name} in ${slowest_ms} ms of processor time")

if(NOT rc EQUAL 0)
  # What the fuzzer said last: the input it stopped on and why.
  string(LENGTH "${out}" out_length)
  if(out_length GREATER 6000)
    math(EXPR from "${out_length} - 6000")
    string(SUBSTRING "${out}" ${from} -1 out)
  endif()
  message(FATAL_ERROR "${NAME}: an input failed (exit ${rc}):\n${out}")
endif()
if(NOT timed EQUAL count)
  message(FATAL_ERROR "${NAME}: ${timed} of ${count} inputs reported as replayed")
endif()
if(over)
  message(FATAL_ERROR "${NAME}: inputs over the limit of ${INPUT_LIMIT_MS} ms of processor time:${over}")
endif()
