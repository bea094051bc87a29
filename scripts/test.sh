#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test, warnings counting as errors:
#   1. the unit and end-to-end tests of the main tree (g++);
#   2. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, with a replay of
#      every fuzz target's committed inputs (fuzz/corpus/ and fuzz/regressions/) in the same clang
#      tree;
#   3. the threaded tests under ThreadSanitizer.
# Nothing random runs here: exploring with the fuzzers is scripts/fuzz.sh's job.
#
# The main tree's tests leave processors idle (the end-to-end tests wait on their X servers), so
# the builds after them run meanwhile, one after the other at the lowest priority: the sanitizer
# trees, then the rest of the main tree (the benchmarks, built and not run). The tests take the
# processors whenever they want them. Each build writes its output to a log of its own, shown
# when its stage comes; every stage runs, and the script fails when any of them failed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export LW_WERROR=ON

# One CTest slot per processor: an entry of unit tests keeps one processor busy, an end-to-end test
# most of one (tests/e2e/CMakeLists.txt); more slots than processors would make the tests' bounded
# waits share the processors with other tests' work. The bound of an entry is far above the
# longest (on two processors: a share of the menu sweep, about 100 s; every tree lists one entry per
# test suite, so no entry holds a whole test executable): it ends a test that hangs, not one that is
# slow on a busy machine.
# Each stage's CTest output is kept too: the failed tests' output is shown again at the end, where
# a reader of the log's tail finds it.
run_tests() {
  (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout 900) 2>&1 | tee "$logs/ctest-$1.log"
}

# failed_output <tree>: the output CTest printed for each test of the tree that did not pass (from
# its "***Failed", "***Timeout" or "***Exception" line to the next test's line), the last 200
# lines of each.
failed_output() {
  [ -e "$logs/ctest-$1.log" ] || return 0
  awk -v tree="$1" '
    /^ *[0-9]+\/[0-9]+ Test +#/ {
      if (n) flush()
      if ($0 ~ /\*\*\*(Failed|Timeout|Exception)|Not Run/) { n = 1; head = $0; delete lines; count = 0 }
      next
    }
    /^[0-9]+% tests passed/ { if (n) flush(); next }
    /^ +Start +[0-9]+: / { next }
    n { lines[++count] = $0 }
    function flush(  i, from) {
      print "== " tree ": " head
      from = count > 200 ? count - 199 : 1
      for (i = from; i <= count; ++i) print lines[i]
      n = 0
    }
  ' "$logs/ctest-$1.log"
}

failed=()
# stage <name> <command…>: runs one stage in the foreground and notes its failure.
stage() {
  local name=$1
  shift
  echo "== $name (at ${SECONDS} s)"
  if ! "$@"; then
    failed+=("$name")
  fi
}

bash scripts/setup.sh || exit 1
logs=$(mktemp -d "${TMPDIR:-/tmp}/lw-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT
# Only what the main tree's tests run first (lw_tests: every test program with what it starts).
stage "build (main tree, tests)" bash scripts/build.sh --target lw_tests
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: the main tree does not build" >&2
  exit 1
fi

# The background builds, in order; each leaves <log>.rc with its exit code when it ends.
(
  build() {
    local log=$1
    shift
    local began=$SECONDS rc
    nice -n 19 "$@" >"$logs/$log" 2>&1
    rc=$?
    echo "(from ${began} s to ${SECONDS} s)" >>"$logs/$log"
    echo $rc >"$logs/$log.rc"
  }
  build asan bash scripts/build-sanitizers.sh asan
  build tsan bash scripts/build-sanitizers.sh tsan
  # Configured above; not again while the main tree's tests may still be reading it.
  build main-rest cmake --build build -j "$jobs"
) &
builder=$!
# An interruption stops the background builds with the rest of the script's processes.
trap 'trap - INT TERM; kill 0; exit 130' INT TERM

# built <log> <name>: waits for one background build, shows its output and tells whether it built.
built() {
  local log=$1 name=$2
  while [ ! -e "$logs/$log.rc" ]; do
    if ! kill -0 "$builder" 2>/dev/null && [ ! -e "$logs/$log.rc" ]; then
      echo "test.sh: the background builds ended before $name" >&2
      failed+=("$name")
      return 1
    fi
    sleep 2
  done
  echo "== $name (at ${SECONDS} s)"
  cat "$logs/$log"
  if [ "$(cat "$logs/$log.rc")" != 0 ]; then
    failed+=("$name")
    return 1
  fi
}

stage "tests (main tree)" run_tests build
if built asan "build (AddressSanitizer tree)"; then
  stage "tests (AddressSanitizer tree)" run_tests build-asan
fi
if built tsan "build (ThreadSanitizer tree)"; then
  stage "tests (ThreadSanitizer tree)" run_tests build-tsan
fi
built main-rest "build (main tree, the rest: benchmarks)"
wait "$builder"

if [ ${#failed[@]} -gt 0 ]; then
  for tree in build build-asan build-tsan; do
    failed_output "$tree"
  done
  printf "test.sh: failed: %s\n" "${failed[@]}" >&2
  echo "test.sh: ended after ${SECONDS} s" >&2
  exit 1
fi
echo "test.sh: every stage passed in ${SECONDS} s"
