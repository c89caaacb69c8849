#!/usr/bin/env bash
# Installs what is missing, builds Brimlet and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
brimlet_install "${BRIMLET_PACKAGES[@]}"
brimlet_build build
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
