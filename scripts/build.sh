#!/usr/bin/env bash
# Configures and builds the main tree (g++) into build/. Extra arguments go to cmake --build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# LW_WERROR=ON in the environment makes warnings errors (scripts/test.sh sets it).
werror=()
if [ "${LW_WERROR:-}" = "ON" ]; then werror=(-DLW_WERROR=ON); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc \
  "${werror[@]}" >/dev/null
cmake --build build -j "$jobs" "$@"
