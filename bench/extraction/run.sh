#!/usr/bin/env bash
# The extraction benchmark as the figures in bench/README.md were taken: builds Brimlet
# (Release, build-bench/ unless BENCH_BUILD names another folder), installs Xvfb when it is
# missing, then times Extract File(s) on the xcb platform under Xvfb. The data and the
# extracted files go below TMPDIR (default /dev/shm when it has room, so that the disk does
# not decide the figures).
#
#   bench/extraction/run.sh [entries] [cabinets] [runs]     (default 1000000 20 3)
#   bench/extraction/run.sh 100000 20 3                     a quick run
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${BENCH_BUILD:-$ROOT/build-bench}
ENTRIES=${1:-1000000}
CABINETS=${2:-20}
RUNS=${3:-3}

# shellcheck source=../../scripts/setup.sh
source "$ROOT/scripts/setup.sh"
brimlet_install xvfb xauth

if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] &&
    [ "$(df -k --output=avail /dev/shm | tail -1)" -gt 8000000 ]; then
    export TMPDIR=/dev/shm
fi

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD" -j "$(nproc)" --target brimlet-bench-extraction brimlet-extract > /dev/null

echo "== xcb under Xvfb"
xvfb-run -a "$BUILD/bin/brimlet-bench-extraction" "$ENTRIES" "$CABINETS" "$RUNS"
