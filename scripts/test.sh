#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the unit tests of the main tree,
# then a short run of each fuzz target (clang, libFuzzer) over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/setup.sh
bash scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 600)

cmake -S . -B build-fuzz -G Ninja -DLW_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build build-fuzz -j "$jobs"
(cd build-fuzz && ctest --output-on-failure -j "$jobs" --timeout 600)
