#!/usr/bin/env bash
# test.sh: builds both targets and runs every test.
#
# Installs what is missing (scripts/install_deps.sh), then builds four trees
# and runs the unit tests (CTest) and the end-to-end suite (pytest) in each
# (the native and the Windows suite once more with one thread):
#   build/native   the Linux build (Release)
#   build/windows  the 32-bit Windows cross build, its tests run under wine
#   build/asan     the Linux build under AddressSanitizer and
#                  UndefinedBehaviorSanitizer, where any report fails the run
#   build/tsan     the Linux build under ThreadSanitizer, its programs run
#                  with several threads, where any report fails the run
# and build/clang, the Linux build with clang, whose thread-safety analysis
# (-Wthread-safety, PG_THREAD_SAFETY) fails the build on any warning;
# then builds and checks the packages (scripts/package_check.sh) and runs
# every fuzz target for a minute (scripts/fuzz.sh; PG_FUZZ_SECONDS changes it).
# Every step runs even when an earlier one failed; the summary at the end
# lists them all, and the exit code is non-zero when any failed.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
cd "$PG_ROOT"

bash scripts/install_deps.sh || exit 1

JOBS=$(nproc)
PYTHON=/usr/bin/python3
SUMMARY=()
FAILED=0

# step NAME COMMAND...: runs one step and records its outcome and time.
step() {
  local name=$1
  shift
  echo
  echo "=== $name"
  local start=$SECONDS status=passed
  if ! "$@"; then
    status=FAILED
    FAILED=1
  fi
  SUMMARY+=("$(printf '  %-22s %-7s %4ds' "$name" "$status" $((SECONDS - start)))")
  echo "=== $name: $status"
}

# configure_and_build DIR CMAKE_ARGS...: every option is given, so that a
# tree configured otherwise before (say, without tests) is set right again.
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DPG_BUILD_TESTS=ON -DPG_FUZZ=OFF "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  ninja -C "$dir" -j "$JOBS"
}

unit_tests() {
  ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$JOBS"
}

# e2e BIN_DIR [PYTEST_ARGS...]: the end-to-end suite against one build. The
# cases run in parallel (pytest-xdist): each starts its program a few times,
# and under wine a start costs more than the work, so this halves the wine run
# on two cores.
e2e() {
  local bin_dir=$1
  shift
  "$PYTHON" -m pytest tests/e2e -q -p no:cacheprovider -n "$JOBS" --bin-dir "$bin_dir" "$@"
}

# Wine runs in the project's own prefix (pg_wine_prefix); one persistent
# server serves every wine process of the run and is stopped at the end.
start_wine() {
  pg_wine_prefix || return 1
  wineserver -p
  # The first wine process of a server starts wine's background services,
  # which keep the standard handles they inherit; start them here, on
  # /dev/null, or CTest and pytest would wait for those pipes to close.
  wineboot </dev/null >/dev/null 2>&1 || return 1
  trap 'wineserver -k 2>/dev/null || true' EXIT
}

# Any sanitizer report ends the process abnormally, leaks included, so that
# both CTest and the end-to-end cases see it as a failure. Subshells keep the
# settings to the sanitizer steps.
sanitized() (
  export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
  export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
  "$@"
)

# ThreadSanitizer: any report of a race or a lock misused fails. The
# programs run with four threads whatever the machine, so that their
# pipelines always have workers. A failure that ends the run (standard
# output full, no memory) leaves the process at once, and workers that had
# finished their share are not joined then: no leak, so not reported.
tsanitized() (
  export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:report_thread_leaks=0
  export PACKRIFT_THREADS=4 GLAZEMILL_THREADS=4
  "$@"
)

# The annotations of common/thread_annotations.h are checked by clang only.
with_clang() (
  export CC=clang CXX=clang++
  "$@"
)

# The end-to-end suite once more with one thread: the results must not depend
# on the count.
one_thread() (
  export PACKRIFT_THREADS=1 GLAZEMILL_THREADS=1
  "$@"
)

START=$SECONDS
mkdir -p build

step "native build" configure_and_build build/native -DCMAKE_BUILD_TYPE=Release -DPG_SANITIZE=OFF \
  -DPG_TSAN=OFF
step "native unit tests" unit_tests build/native
step "native e2e" e2e build/native
step "native e2e, 1 thread" one_thread e2e build/native

step "clang thread-safety build" with_clang configure_and_build build/clang \
  -DCMAKE_BUILD_TYPE=Release -DPG_SANITIZE=OFF -DPG_TSAN=OFF -DPG_THREAD_SAFETY=ON

step "windows build" configure_and_build build/windows -DCMAKE_BUILD_TYPE=Release -DPG_SANITIZE=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
step "wine prefix" start_wine
step "windows unit tests" unit_tests build/windows
step "windows e2e" e2e build/windows --launcher wine
step "windows e2e, 1 thread" one_thread e2e build/windows --launcher wine

step "asan build" configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPG_SANITIZE=ON \
  -DPG_TSAN=OFF
step "asan unit tests" sanitized unit_tests build/asan
step "asan e2e" sanitized e2e build/asan

step "tsan build" configure_and_build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPG_SANITIZE=OFF \
  -DPG_TSAN=ON
step "tsan unit tests" tsanitized unit_tests build/tsan
step "tsan e2e" tsanitized e2e build/tsan

step "packages" bash scripts/package_check.sh
step "fuzz (short)" bash scripts/fuzz.sh --seconds "${PG_FUZZ_SECONDS:-60}"

echo
echo "=== summary"
printf '%s\n' "${SUMMARY[@]}"
printf '  %-30s %4ds\n' total $((SECONDS - START))
if [[ $FAILED -ne 0 ]]; then
  echo "=== some steps FAILED"
  exit 1
fi
echo "=== every step passed"
