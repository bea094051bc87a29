#!/usr/bin/env bash
# Explores with the fuzz targets (libFuzzer, random seeds), as opposed to CI, which only replays
# the committed inputs. Usage:
#   scripts/fuzz.sh [target…] [--time SECONDS]
# Every target given (default: all of fuzz/fuzz_*.cpp) runs for SECONDS (default 300), as many at
# once as there are cores (JOBS=n in the environment to use fewer), starting from its seed corpus
# fuzz/corpus/<target>/ and its regression seeds fuzz/regressions/<target>/. The new inputs that
# reach code the corpus did not are then merged into fuzz/corpus/<target>/ with -merge=1 (commit
# them). A crash, leak or timeout is written to build-asan/fuzz-findings/<target>/ and listed at
# the end; it becomes a fix, a regression seed in fuzz/regressions/<target>/ and a unit test, in
# one commit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=300
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds=${2:?--time needs a number of seconds}; shift 2 ;;
    --time=*) seconds=${1#--time=}; shift ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
for t in "${targets[@]}"; do
  [ -f "fuzz/$t.cpp" ] || { echo "fuzz.sh: no fuzz target $t (fuzz/$t.cpp)" >&2; exit 2; }
done

# Each target explores in a program of its own (build-asan/fuzz/<target>, built only when named,
# as here), which holds its code alone; the tree itself builds only the replay program of them all
# (lw_fuzzers, which CI replays the committed inputs with).
bash scripts/build-sanitizers.sh asan "${targets[@]}"

tree=$root/build-asan
work=$tree/fuzz-work
findings=$tree/fuzz-findings
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen

# One target: explore into a fresh work folder, then merge what is new into the seed corpus.
explore() {
  local t=$1 fuzzer=$tree/fuzz/$1
  local log=$work/$t.log dirs=("$root/fuzz/corpus/$t")
  rm -rf "${work:?}/$t" "${findings:?}/$t"
  mkdir -p "$work/$t" "$findings/$t" "$root/fuzz/corpus/$t"
  [ -d "$root/fuzz/regressions/$t" ] && dirs+=("$root/fuzz/regressions/$t")
  # The limits the CI replay uses: an input that runs longer than the replay allows for one input
  # (cmake/LwFuzzReplay.cmake) is a finding here, not a seed.
  "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=5 -print_final_stats=1 \
    -artifact_prefix="$findings/$t/" "$work/$t" "${dirs[@]}" >"$log" 2>&1 || true
  # -use_counters=0: an input joins the corpus only for code it reaches first, not for running
  # known code more often, which keeps the committed corpus small.
  "$fuzzer" -merge=1 -use_counters=0 -rss_limit_mb=2048 -timeout=5 "$root/fuzz/corpus/$t" "$work/$t" \
    >"$work/$t.merge.log" 2>&1 || true
  rmdir "$findings/$t" 2>/dev/null || true
}
export -f explore
export tree work findings seconds root

mkdir -p "$work" "$findings"
printf '%s\n' "${targets[@]}" | xargs -P "${JOBS:-$(nproc)}" -I{} bash -c 'explore {}'

status=0
printf '\n%-28s %14s %10s  %s\n' target executions "new seeds" findings
for t in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log" | tail -1)
  added=$(sed -n 's/.*MERGE-OUTER: \([0-9]*\) new files.*/\1/p' "$work/$t.merge.log" | tail -1)
  found=""
  if [ -d "$findings/$t" ]; then
    found=$(ls "$findings/$t" | tr '\n' ' ')
    status=1
  fi
  printf '%-28s %14s %10s  %s\n' "$t" "${runs:-?}" "${added:-0}" "${found:-none}"
done
if [ $status -ne 0 ]; then
  echo "Findings are in $findings/<target>/; the logs in $work/<target>.log."
fi
exit $status
