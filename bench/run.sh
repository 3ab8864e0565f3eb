#!/usr/bin/env bash
# run.sh: the benchmark in one command.
#
#   bash bench/run.sh [--scale quick|full] [--reps N] [--only assets,names,textures]
#                     [--seed N] [--dir DIR] [--bin-dir DIR] [--results DIR]
#                     [--compare-bin-dir DIR]
#
# Installs with apt-get what it needs (as root), builds Packrift, Glazemill
# and the inflate-only floor program (Release, build/bench),
# generates the seeded workloads outside the repository (DIR, by default
# $PG_BENCH_DIR or /tmp/pg-bench-SCALE; about 5 GiB at full scale, made once
# and reused), then times every contender and prints the table. JSON and a
# PNG chart go to DIR/results unless --results says otherwise. With
# --compare-bin-dir, another build's programs run beside ours in the same
# alternating rounds, for a before/after pair on a noisy machine.
#
# quick: seconds, a check that everything runs; full: some ten minutes, the
# scale the targets are stated for. Not part of the test suite.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"
cd "$PG_ROOT"

SCALE=quick
REPS=
ONLY=assets,names,textures
SEED=5111
DIR=
BIN_DIR=
RESULTS=
COMPARE=
while [[ $# -gt 0 ]]; do
  case $1 in
    --scale) SCALE=$2; shift 2 ;;
    --reps) REPS=$2; shift 2 ;;
    --only) ONLY=$2; shift 2 ;;
    --seed) SEED=$2; shift 2 ;;
    --dir) DIR=$2; shift 2 ;;
    --bin-dir) BIN_DIR=$2; shift 2 ;;
    --results) RESULTS=$2; shift 2 ;;
    --compare-bin-dir) COMPARE=$2; shift 2 ;;
    -h|--help) pg_help; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $SCALE == quick || $SCALE == full ]] || { echo "run.sh: --scale quick|full" >&2; exit 2; }
[[ -n $REPS ]] || REPS=$([[ $SCALE == full ]] && echo 5 || echo 3)
DIR=${DIR:-${PG_BENCH_DIR:-/tmp/pg-bench-$SCALE}}
PYTHON=/usr/bin/python3
# Builds share the machine with others: a few cores are enough.
JOBS=$(($(nproc) < 6 ? $(nproc) : 6))

pg_install run.sh cmake ninja-build g++ zlib1g-dev libdeflate-dev python3 python3-pil \
  unzip libarchive-tools tar coreutils imagemagick time
# The chart prefers matplotlib and falls back to Pillow.
if [[ $(id -u) -eq 0 ]]; then
  pg_install run.sh python3-matplotlib ||
    echo "run.sh: python3-matplotlib not installed; the chart is drawn with Pillow"
fi

# The floor program is always built; the programs unless --bin-dir names others.
BUILT=(inflate_floor)
[[ -n $BIN_DIR ]] || { BIN_DIR=build/bench; BUILT+=(Packrift Glazemill); }
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPG_BUILD_TESTS=OFF \
  -DPG_BUILD_BENCH=ON >/dev/null
ninja -C build/bench -j "$JOBS" "${BUILT[@]}"

"$PYTHON" bench/generate.py --dir "$DIR" --scale "$SCALE" --seed "$SEED" --only "$ONLY"
"$PYTHON" bench/driver.py --data "$DIR" --bin-dir "$BIN_DIR" --tools-dir build/bench \
  --reps "$REPS" --only "$ONLY" ${RESULTS:+--results "$RESULTS"} \
  ${COMPARE:+--compare-bin-dir "$COMPARE"}
