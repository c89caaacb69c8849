#!/usr/bin/env bash
# The catalogue benchmark as the figures in bench/README.md were taken: builds Brimlet
# (Release, build-bench/ unless BENCH_BUILD names another folder), installs cabextract (the
# yardstick for Read CAB Directory) and Xvfb when they are missing, then times the Read
# button on the xcb platform under Xvfb and, as a second line, on the offscreen platform.
#
#   bench/catalogue/run.sh [entries] [cabinets] [runs]     (default 1000000 20 5)
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${BENCH_BUILD:-$ROOT/build-bench}
ENTRIES=${1:-1000000}
CABINETS=${2:-20}
RUNS=${3:-5}

# shellcheck source=../../scripts/setup.sh
source "$ROOT/scripts/setup.sh"
brimlet_install cabextract xvfb xauth

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$BUILD" -j "$(nproc)" --target brimlet-bench-catalogue brimlet-extract > /dev/null
BENCH=$BUILD/bin/brimlet-bench-catalogue

echo "== xcb under Xvfb"
xvfb-run -a "$BENCH" list "$ENTRIES" "$CABINETS" "$RUNS"
xvfb-run -a "$BENCH" cab 65535 "$RUNS"
echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$BENCH" list "$ENTRIES" "$CABINETS" "$RUNS" | grep -E '^(platform|READ)'
QT_QPA_PLATFORM=offscreen "$BENCH" cab 65535 "$RUNS" | grep -E '^(platform|CAB)'
