#!/usr/bin/env bash
# Installs the Debian packages Brimlet needs to build, run and test, when they are missing.
# Sourced by run.sh and test.sh; needs root (or sudo) only when something is missing.
set -euo pipefail

BRIMLET_PACKAGES=(
    g++ make cmake pkg-config
    qt6-base-dev libqt6test6 qt6-qpa-plugins qt6-wayland weston fonts-dejavu-core libxcb1-dev
    libmspack-dev zlib1g-dev libdeflate-dev
    xvfb xauth x11-utils xdotool openbox wmctrl
    desktop-file-utils appstream shared-mime-info xdg-utils libglib2.0-bin
    clang-14 libclang-rt-14-dev llvm-14 clang-format clang-tidy
)

brimlet_missing_packages() {
    local missing=()
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    echo "${missing[@]:-}"
}

brimlet_install() {
    local missing
    missing=$(brimlet_missing_packages "$@")
    [ -z "$missing" ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    # shellcheck disable=SC2086
    if ! $sudo apt-get install -y --no-install-recommends $missing; then
        $sudo apt-get update
        # shellcheck disable=SC2086
        $sudo apt-get install -y --no-install-recommends $missing
    fi
}

# brimlet_build DIR [cmake options...]: configures and builds everything in DIR.
# BRIMLET_TARGETS (blank-separated) limits the build to those targets.
brimlet_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
    local targets=()
    for t in ${BRIMLET_TARGETS:-}; do targets+=(--target "$t"); done
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}
