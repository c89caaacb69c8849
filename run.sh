#!/usr/bin/env bash
# Installs what is missing, builds Brimlet in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
brimlet_install "${BRIMLET_PACKAGES[@]}"
# The program and its cabinet tool; the tests are built by ./test.sh.
BRIMLET_TARGETS="brimlet brimlet-extract" brimlet_build build
exec build/bin/brimlet "$@"
