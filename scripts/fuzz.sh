#!/usr/bin/env bash
# fuzz.sh: builds the fuzz targets and runs each one for a while.
#
# Usage: scripts/fuzz.sh [--seconds N] [--jobs N] [TARGET...]
#
# Builds build/fuzz with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (-DPG_FUZZ=ON), makes the seed corpora
# (tests/fuzz/make_seeds.py) and runs every target, or the ones named, for
# N seconds each (default 60), at most --jobs at a time (default 6). The
# targets are those that tests/fuzz/targets.txt lists. The corpus each
# target grows is kept in build/fuzz/corpus/<target> and used again by the
# next run. Any crash, sanitizer report, leak, timeout or broken
# invariant fails the run: the input is kept in build/fuzz/artifacts/<target>/
# and the log in build/fuzz/logs/<target>.log. Reproduce one with
#   build/fuzz/<target> build/fuzz/artifacts/<target>/crash-...
# The exit code is non-zero when any target failed.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
cd "$PG_ROOT"
ROOT=$PG_ROOT
BUILD=$ROOT/build/fuzz

SECONDS_PER_TARGET=60
JOBS=6
SELECTED=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --seconds) SECONDS_PER_TARGET=$2; shift 2 ;;
    --jobs) JOBS=$2; shift 2 ;;
    -h|--help) pg_help; exit 0 ;;
    *) SELECTED+=("$1"); shift ;;
  esac
done

echo "=== fuzz build"
mkdir -p "$BUILD"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPG_FUZZ=ON -DPG_BUILD_TESTS=OFF >"$BUILD.configure.log" 2>&1 ||
  { cat "$BUILD.configure.log"; exit 1; }
ninja -C "$BUILD" fuzz || exit 1
/usr/bin/python3 tests/fuzz/make_seeds.py "$BUILD/seeds" || exit 1
mkdir -p "$BUILD/logs"
# Target, the target of targets.txt it comes from (whose seeds it starts
# from), longest input, dictionary: the build lists what targets.txt names.
mapfile -t TARGETS <"$BUILD/fuzz_targets.txt" || exit 1

# run_target NAME ORIGIN MAX_LEN DICT: one libFuzzer run; its exit code is
# the result.
run_target() {
  local name=$1 origin=$2 max_len=$3 dict=$4
  local corpus=$BUILD/corpus/$name artifacts=$BUILD/artifacts/$name
  # Sandboxes go to memory where there is a tmpfs: the targets make and
  # remove files on every run.
  local scratch=$BUILD/tmp/$name
  [[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm/pg-fuzz-$$/$name
  mkdir -p "$corpus" "$artifacts" "$scratch"
  # The sandbox of each target lives under its own TMPDIR, so that what a
  # crashed run leaves behind is removed here.
  TMPDIR=$scratch \
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:abort_on_error=1:symbolize=1 \
    UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
    "$BUILD/$name" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -dict="$ROOT/tests/fuzz/dict/$dict.dict" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "$BUILD/seeds/$origin" >"$BUILD/logs/$name.log" 2>&1
  local status=$?
  rm -rf "$scratch"
  return $status
}

START=$SECONDS
declare -A PIDS
FAILED=0
for entry in "${TARGETS[@]}"; do
  read -r name origin max_len dict <<<"$entry"
  if [[ ${#SELECTED[@]} -gt 0 && ! " ${SELECTED[*]} " =~ " $name " ]]; then continue; fi
  while [[ $(jobs -rp | wc -l) -ge $JOBS ]]; do wait -n; done
  echo "=== $name: ${SECONDS_PER_TARGET}s"
  run_target "$name" "$origin" "$max_len" "$dict" &
  PIDS[$name]=$!
done

declare -A STATUS
for name in "${!PIDS[@]}"; do
  STATUS[$name]=passed
  wait "${PIDS[$name]}" || { STATUS[$name]=FAILED; FAILED=1; }
done
rm -rf "/dev/shm/pg-fuzz-$$"

# stat LOG NAME: one of libFuzzer's final statistics.
stat() { sed -n "s/^stat::$2: *//p" "$1" | tail -1; }

echo
echo "=== fuzz summary (${SECONDS_PER_TARGET}s per target)"
printf '  %-26s %-7s %12s %10s %8s\n' target result executions "exec/s" "rss MB"
for name in $(printf '%s\n' "${!STATUS[@]}" | sort); do
  log=$BUILD/logs/$name.log
  printf '  %-26s %-7s %12s %10s %8s\n' "$name" "${STATUS[$name]}" \
    "$(stat "$log" number_of_executed_units)" "$(stat "$log" average_exec_per_sec)" \
    "$(stat "$log" peak_rss_mb)"
  if [[ ${STATUS[$name]} == FAILED ]]; then
    grep -a -E -m 5 'fuzz invariant broken|ERROR: |SUMMARY: |Test unit written' "$log" |
      sed 's/^/      /'
  fi
done
echo "  total $((SECONDS - START))s"
if [[ $FAILED -ne 0 ]]; then
  echo "=== fuzzing FAILED: see build/fuzz/logs and build/fuzz/artifacts"
  exit 1
fi
echo "=== every fuzz target passed"
