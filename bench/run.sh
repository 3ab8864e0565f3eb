#!/usr/bin/env bash
# run.sh: the benchmark in one command.
#
#   bash bench/run.sh [--scale quick|full] [--reps N]
#                     [--only assets,pack,names,textures,harvest] [--seed N]
#                     [--dir DIR] [--bin-dir DIR] [--results DIR] [--name STEM]
#                     [--no-wine] [--wine-bin-dir DIR]
#                     [--compare-bin-dir DIR] [--compare-wine-bin-dir DIR]
#
# Installs with apt-get what it needs (as root), builds Packrift, Glazemill
# and the two floor programs (Release, build/bench) and, when the
# MinGW cross compiler and wine are installed, the Windows build
# (build/bench-windows), whose Packrift runs on the assets under wine;
# generates the seeded workloads outside the repository (DIR, by default
# $PG_BENCH_DIR or /tmp/pg-bench-SCALE; about 5 GiB at full scale, made once
# and reused), then times every contender and prints the table. JSON and a
# PNG chart go to DIR/results unless --results says otherwise, named STEM
# (default bench-SCALE). With --compare-bin-dir (and --compare-wine-bin-dir),
# another build's programs run beside ours in the same alternating rounds,
# for a before/after pair on a noisy machine. Paths may be relative to the
# directory the script is started from.
#
# quick: seconds, a check that everything runs; full: some ten minutes, the
# scale the targets are stated for. Not part of the test suite.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
CALLER_DIR=$PWD
cd "$PG_ROOT"

SCALE=quick
REPS=
ONLY=assets,pack,names,textures,harvest
SEED=5111
DIR=
BIN_DIR=
RESULTS=
NAME=
WINE=auto
WINE_BIN_DIR=
COMPARE=
COMPARE_WINE=
while [[ $# -gt 0 ]]; do
  case $1 in
    --scale) SCALE=$2; shift 2 ;;
    --reps) REPS=$2; shift 2 ;;
    --only) ONLY=$2; shift 2 ;;
    --seed) SEED=$2; shift 2 ;;
    --dir) DIR=$2; shift 2 ;;
    --bin-dir) BIN_DIR=$2; shift 2 ;;
    --results) RESULTS=$2; shift 2 ;;
    --name) NAME=$2; shift 2 ;;
    --no-wine) WINE=no; shift ;;
    --wine-bin-dir) WINE_BIN_DIR=$2; shift 2 ;;
    --compare-bin-dir) COMPARE=$2; shift 2 ;;
    --compare-wine-bin-dir) COMPARE_WINE=$2; shift 2 ;;
    -h|--help) pg_help; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $SCALE == quick || $SCALE == full ]] || { echo "run.sh: --scale quick|full" >&2; exit 2; }
[[ -n $REPS ]] || REPS=$([[ $SCALE == full ]] && echo 5 || echo 3)
DIR=${DIR:-${PG_BENCH_DIR:-/tmp/pg-bench-$SCALE}}

# absolute PATH: PATH taken from the directory the script was started in
# (empty stays empty), as the script itself works from the source root.
absolute() {
  [[ -z $1 ]] || (cd "$CALLER_DIR" && realpath -m "$1")
}
DIR=$(absolute "$DIR")
BIN_DIR=$(absolute "$BIN_DIR")
RESULTS=$(absolute "$RESULTS")
WINE_BIN_DIR=$(absolute "$WINE_BIN_DIR")
COMPARE=$(absolute "$COMPARE")
COMPARE_WINE=$(absolute "$COMPARE_WINE")
PYTHON=/usr/bin/python3
# Builds share the machine with others: a few cores are enough.
JOBS=$(($(nproc) < 6 ? $(nproc) : 6))

pg_install run.sh cmake ninja-build g++ zlib1g-dev libdeflate-dev python3 python3-pil \
  unzip zip pigz libarchive-tools tar coreutils imagemagick time strace
# The chart prefers matplotlib and falls back to Pillow.
if [[ $(id -u) -eq 0 ]]; then
  pg_install run.sh python3-matplotlib ||
    echo "run.sh: python3-matplotlib not installed; the chart is drawn with Pillow"
fi

# The floor programs are always built; the programs unless --bin-dir names others.
BUILT=(inflate_floor floor)
[[ -n $BIN_DIR ]] || { BIN_DIR=build/bench; BUILT+=(Packrift Glazemill); }
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPG_BUILD_TESTS=OFF \
  -DPG_BUILD_BENCH=ON >/dev/null
ninja -C build/bench -j "$JOBS" "${BUILT[@]}"

# The Windows build under wine: one persistent server serves every run (so
# that a run's time holds wine's start but not the server's), stopped at the
# end.
if [[ $WINE == auto && -z $WINE_BIN_DIR ]] && command -v i686-w64-mingw32-g++ >/dev/null &&
  command -v wine >/dev/null; then
  WINE_BIN_DIR=build/bench-windows
  cmake -S . -B build/bench-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DPG_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake >/dev/null
  ninja -C build/bench-windows -j "$JOBS" Packrift
elif [[ $WINE == auto && -z $WINE_BIN_DIR ]]; then
  echo "run.sh: no MinGW cross compiler or no wine: the Windows build is not timed"
fi
if [[ $WINE == no ]]; then
  WINE_BIN_DIR=
  COMPARE_WINE=
fi
if [[ -n $WINE_BIN_DIR ]]; then
  pg_wine_prefix
  wineserver -p
  wineboot </dev/null >/dev/null 2>&1
  trap 'wineserver -k 2>/dev/null || true' EXIT
fi

# The pack group packs the assets' tree: it needs the assets workload.
WORKLOADS=$(tr , '\n' <<<"$ONLY" | sed 's/^pack$/assets/' | sort -u | paste -sd,)
"$PYTHON" bench/generate.py --dir "$DIR" --scale "$SCALE" --seed "$SEED" --only "$WORKLOADS"
"$PYTHON" bench/driver.py --data "$DIR" --bin-dir "$BIN_DIR" --tools-dir build/bench \
  --reps "$REPS" --only "$ONLY" ${RESULTS:+--results "$RESULTS"} ${NAME:+--name "$NAME"} \
  ${WINE_BIN_DIR:+--wine-bin-dir "$WINE_BIN_DIR"} ${COMPARE:+--compare-bin-dir "$COMPARE"} \
  ${COMPARE_WINE:+--compare-wine-bin-dir "$COMPARE_WINE"}
