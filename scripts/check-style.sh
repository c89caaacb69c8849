#!/usr/bin/env bash
# The project's own code against its style and its static checks:
#   clang-format  every C++ file under src/, lib/, tools/, tests/, bench/ and examples/ is
#                 as the root .clang-format formats it;
#   clang-tidy    the checks of the root .clang-tidy (bugprone-*, performance-*) find nothing
#                 in src/, lib/ and tools/ (needs BUILD/compile_commands.json).
# Usage: scripts/check-style.sh [BUILD]   (default: build). Exit status 1 when anything is
# found; what was found is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0

mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'lib/*.cpp' 'lib/*.h' \
    'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'examples/*.cpp')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "clang-format: the files above differ from their formatted form (clang-format -i FILE)"
    status=1
fi

if ! command -v clang-tidy >/dev/null; then
    echo "clang-tidy: not found (Debian package clang-tidy); the static checks cannot run"
    exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "clang-tidy: no $build/compile_commands.json (build first)"
    exit 1
fi
mapfile -t units < <(git ls-files -- 'src/*.cpp' 'lib/*.cpp' 'tools/*.cpp')
report=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$report" "$errors"' EXIT
# clang-tidy's status is not 0 for findings (they are errors) and for a failure to run; only
# the report tells them apart. A run that failed without a finding fails the check too.
tidy_status=0
printf '%s\n' "${units[@]}" |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet >"$report" 2>"$errors" ||
    tidy_status=$?
if grep -qE '(warning|error): ' "$report"; then
    grep -E -A3 '(warning|error): ' "$report"
    echo "clang-tidy: $(grep -cE '(warning|error): ' "$report") findings"
    status=1
elif [ "$tidy_status" != 0 ]; then
    cat "$report" "$errors" | grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' | tail -n 40
    echo "clang-tidy: failed to run (status $tidy_status) without reporting a finding"
    status=1
fi
[ $status = 0 ] && echo "style: clang-format and clang-tidy clean (${#sources[@]} files formatted, ${#units[@]} units checked)"
exit $status
