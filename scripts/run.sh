#!/usr/bin/env bash
# Sets up the machine, builds Lumidarwell and starts it in the caller's own folder, so that
# relative picture names given as arguments name the caller's files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(cd "$root" && bash scripts/setup.sh && bash scripts/build.sh)
exec "$root/build/app/lumidarwell" "$@"
