#!/usr/bin/env bash
# Installs what is missing, builds Brimlet and runs every test headless: once as released,
# then once more built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan),
# where any sanitizer report fails its test, and last each fuzz target for a short while
# (tests/fuzz/run.sh, BRIMLET_FUZZ_SECONDS each, default 20; 0 skips it). After the first
# run, scripts/check-style.sh checks the formatting and runs clang-tidy. All summaries are
# printed; any failure fails the script. BRIMLET_SKIP_SANITIZE=1 skips the sanitized run.
# Then the cabinet tool's suites once more built with ThreadSanitizer (build-tsan;
# BRIMLET_SKIP_TSAN=1 skips it).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
brimlet_install "${BRIMLET_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen

status=0
passed=0
failed=0
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
# run_ctest DIR [args...]: runs CTest in DIR and adds its figures to the closing line.
run_ctest() {
    local dir=$1
    shift
    (cd "$dir" && ctest --output-on-failure -j "$(nproc)" "$@") | tee "$summary" || status=1
    local line
    line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$summary" | tail -n 1) || return 0
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + t - f))
    failed=$((failed + f))
}

brimlet_build build
run_ctest build "$@"

echo
echo "=== Style and static checks (clang-format, clang-tidy) ==="
scripts/check-style.sh build || status=1

if [ "${BRIMLET_SKIP_SANITIZE:-0}" != 1 ]; then
    echo
    echo "=== The same tests under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan) ==="
    brimlet_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMLET_SANITIZE=ON
    # A report ends the process with a failure; leaks count as failures too. The suppressions
    # cover third-party libraries only.
    export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan.supp
    run_ctest build-asan "$@"
fi

# The cabinet tool's threads (decompressors, writers, the write queue) under ThreadSanitizer:
# the tool and its suites only, in build-tsan. Skipped when CTest arguments pick other tests.
if [ "${BRIMLET_SKIP_TSAN:-0}" != 1 ] && [ $# = 0 ]; then
    echo
    echo "=== The cabinet tool's suites under ThreadSanitizer (build-tsan) ==="
    BRIMLET_TARGETS="brimlet-extract $(cd tests/brimlet-extract && ls test_extract_*.cpp |
        sed 's/\.cpp$//' | tr '\n' ' ')" \
        brimlet_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMLET_TSAN=ON
    export TSAN_OPTIONS=halt_on_error=1:suppressions=$PWD/tests/brimlet-extract/tsan.supp
    run_ctest build-tsan -R '^test_extract_'
    unset TSAN_OPTIONS
fi

fuzz_seconds=${BRIMLET_FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" != 0 ]; then
    echo
    echo "=== Fuzz targets, ${fuzz_seconds} s each (build-fuzz) ==="
    tests/fuzz/run.sh "$fuzz_seconds" || status=1
fi
echo
echo "tests: $passed passed, $failed failed"
exit $status
