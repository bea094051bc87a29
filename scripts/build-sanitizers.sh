#!/usr/bin/env bash
# Configures and builds a sanitizer tree (clang, -O1, line tables for the reports) with only what
# it runs:
#   asan  build-asan/: AddressSanitizer and UndefinedBehaviorSanitizer, every unit test and the
#         replay program of every fuzz target (libFuzzer, fuzz/CMakeLists.txt), which share the
#         instrumented libraries;
#   tsan  build-tsan/: ThreadSanitizer, the threaded tests only (tests/CMakeLists.txt lists them).
# Further arguments name the targets to build instead (e.g. one fuzz target's own program,
# fuzz_png, which only scripts/fuzz.sh builds).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
kind=${1:?usage: build-sanitizers.sh asan|tsan [target…]}
shift

flags="-O1 -gline-tables-only"
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" -DLW_BENCH=OFF)
if [ "${LW_WERROR:-}" = "ON" ]; then common+=(-DLW_WERROR=ON); fi

# Two builds of one tree at once (fuzz runs of several targets started apart) would write the same
# objects and the same build log: the second waits for the first.
lock_tree() { mkdir -p "$1"; exec 9>"$1/.build-lock"; flock 9; }

case "$kind" in
  asan)
    tree=build-asan
    lock_tree "$tree"
    cmake -S . -B "$tree" "${common[@]}" -DLW_FUZZ=ON -DLW_SANITIZE=address,undefined >/dev/null
    targets=(lw_tests lw_fuzz_targets) ;;
  tsan)
    tree=build-tsan
    lock_tree "$tree"
    cmake -S . -B "$tree" "${common[@]}" -DLW_FUZZ=OFF -DLW_SANITIZE=thread >/dev/null
    targets=(lw_tests) ;;
  *)
    echo "build-sanitizers.sh: unknown tree '$kind' (asan or tsan)" >&2
    exit 2 ;;
esac
if [ $# -gt 0 ]; then targets=("$@"); fi
cmake --build "$tree" -j "$jobs" --target "${targets[@]}"
