#!/usr/bin/env bash
# Sets up the machine, builds Lumidarwell and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -x build/app/lumidarwell ]; then
  exec build/app/lumidarwell "$@"
fi
echo "Lumidarwell's libraries are built, but the program's main window is not built yet:" >&2
echo "there is no program to start so far. Run scripts/test.sh to build and test what exists." >&2
