#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each for a bounded time, all at once, each on its own growing corpus started from the seeds.
#
#   tests/fuzz/run.sh [seconds per target] [target ...]
#
# Defaults: 600 seconds, every target. BRIMLET_FUZZ_BUILD picks the build folder (build-fuzz),
# BRIMLET_FUZZ_JOBS the build's parallel jobs. Findings land in <build>/fuzz/findings/<target>/
# and end the script with status 1; the logs are in <build>/fuzz/logs/. A finding, once fixed,
# belongs in tests/fuzz/regressions/<target>/, which CTest replays in every build.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(list_file_reader listing_converter ini_document command_line
                                     drive_map extract)
build=${BRIMLET_FUZZ_BUILD:-build-fuzz}
jobs=${BRIMLET_FUZZ_JOBS:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRIMLET_SANITIZE=ON -DBRIMLET_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target make_fuzz_seeds "${targets[@]/#/fuzz_}" >/dev/null

work=$build/fuzz
rm -rf "$work/logs" "$work/findings"
mkdir -p "$work/logs" "$work/findings" "$work/corpus"
"$build/bin/make_fuzz_seeds" "$work/seeds" >/dev/null 2>&1

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan.supp

declare -A extra=(
    # Listing and extraction print on standard output and error; the reports still get out.
    [extract]="-close_fd_mask=3 -max_len=65536"
    [list_file_reader]="-max_len=65536"
    [listing_converter]="-max_len=65536"
)
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$work/corpus/$t" "$work/findings/$t"
    inputs=("$work/corpus/$t" "$work/seeds/$t")
    [ -d "tests/fuzz/regressions/$t" ] && inputs+=("tests/fuzz/regressions/$t")
    # shellcheck disable=SC2086
    "$build/bin/fuzz_$t" "${inputs[@]}" \
        -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/findings/$t/" ${extra[$t]:-} \
        >"$work/logs/$t.log" 2>&1 &
    pids+=($!)
done
for p in "${pids[@]}"; do
    wait "$p" || true
done

status=0
printf '%-18s %12s %8s %8s %8s %s\n' target executions exec/s cov ft findings
for t in "${targets[@]}"; do
    log=$work/logs/$t.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    found=$(find "$work/findings/$t" -type f | wc -l)
    printf '%-18s %12s %8s %8s %8s %s\n' "$t" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$found"
    if [ "$found" -ne 0 ] || [ -z "$runs" ]; then
        status=1
        echo "  see $log" >&2
    fi
done
exit $status
