#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test, warnings counting as errors:
#   1. the unit tests of the main tree (g++);
#   2. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, with a replay of
#      every fuzz target's committed inputs (fuzz/corpus/ and fuzz/regressions/) in the same clang
#      tree;
#   3. the threaded tests under ThreadSanitizer.
# Nothing random runs here: exploring with the fuzzers is scripts/fuzz.sh's job.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export LW_WERROR=ON

# One CTest slot per processor: an entry of unit tests keeps one processor busy, an end-to-end test
# most of one (tests/e2e/CMakeLists.txt); more slots than processors would make the tests' bounded
# waits share the processors with other tests' work. The bound of an entry is far above the
# longest (on two processors: a share of the menu sweep, about 100 s; a sanitizer tree's whole test
# executable, about 250 s): it ends a test that hangs, not one that is slow on a busy machine.
run_tests() {
  (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

bash scripts/setup.sh
bash scripts/build.sh
run_tests build
bash scripts/build-sanitizers.sh asan
run_tests build-asan
bash scripts/build-sanitizers.sh tsan
run_tests build-tsan
