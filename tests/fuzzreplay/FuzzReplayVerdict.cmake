# Checks the verdict of the fuzz replay (cmake/LwFuzzReplay.cmake) against a stand-in fuzzer that
# writes what the replay program writes: the replay judges each input by the processor time it took,
# never by the clock time the fuzzer reports, so a busy machine cannot fail an input that costs
# little, and an input that costs much fails however quiet the machine is.
# cmake -D ROOT=<source root> -D WORK=<scratch folder> -P FuzzReplayVerdict.cmake
set(fake_root ${WORK}/root)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${fake_root}/fuzz/corpus/fuzz_fake)
file(WRITE ${fake_root}/fuzz/corpus/fuzz_fake/one "1")
file(WRITE ${fake_root}/fuzz/corpus/fuzz_fake/two "22")

# replay(<case> <clock ms> <processor ms> <inputs whose time is written> <expect: pass|fail> [<text>])
# The first input is run twice, as the fuzzer does, its first run taking a tenth of the time.
function(replay name clock_ms cpu_ms cpu_lines expect)
  set(fuzzer ${WORK}/${name}.sh)
  math(EXPR warm_ms "${cpu_ms} / 10")
  set(script "#!/bin/sh\nn=0\nfor a in \"$@\"; do\n  case \"$a\" in -*) continue ;; esac\n")
  string(APPEND script "  echo \"Running: $a\" >&2\n  n=$((n + 1))\n")
  string(APPEND script "  if [ $n -eq 1 ]; then echo \"lw-fuzz: input of 1 bytes took ${warm_ms} ms of processor time\" >&2; fi\n")
  string(APPEND script "  if [ $n -le ${cpu_lines} ]; then echo \"lw-fuzz: input of 1 bytes took ${cpu_ms} ms of processor time\" >&2; fi\n")
  string(APPEND script "  echo \"Executed $a in ${clock_ms} ms\" >&2\ndone\nexit 0\n")
  file(WRITE ${fuzzer} "${script}")
  file(CHMOD ${fuzzer} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(COMMAND ${CMAKE_COMMAND} -D FUZZER=${fuzzer} -D NAME=fuzz_fake -D ROOT=${fake_root}
                          -P ${ROOT}/cmake/LwFuzzReplay.cmake
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the replay failed, it should pass:\n${out}")
  elseif(expect STREQUAL "fail" AND rc EQUAL 0)
    message(FATAL_ERROR "${name}: the replay passed, it should fail:\n${out}")
  endif()
  if(ARGC GREATER 5 AND NOT out MATCHES "${ARGV5}")
    message(FATAL_ERROR "${name}: the replay did not say \"${ARGV5}\":\n${out}")
  endif()
  message(STATUS "${name}: ${expect}ed as expected")
endfunction()

# Sixty seconds on the clock, a tenth of a second of work: a machine busy with other work.
replay(busy_machine 60000 100 2 pass "in 100 ms of processor time")
# Just inside and just outside the limit of ten seconds of processor time, on a quiet clock.
replay(just_inside 200 10000 2 pass)
replay(just_outside 200 10001 2 fail "over the limit of 10000 ms of processor time")
# An input whose processor time is missing is not taken as cheap.
replay(time_missing 10 10 1 fail "inputs executed without their processor time written")
