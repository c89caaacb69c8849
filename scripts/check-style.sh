#!/usr/bin/env bash
# The project's own code against its style and its static checks:
#   layer walls   a file of src/LAYER/ includes headers of its own layer and of the layers
#                 below it only (the order is written once, below), tools/ of platform/
#                 only, lib/ of no layer, and no include anywhere climbs out of its folder
#                 with "../";
#   link walls    the libraries of platform (its Qt Core part), helpers, jobs, catalogue and
#                 extraction link, directly or through the project's libraries they link,
#                 Qt Core as their only Qt module and neither gui, ui nor app (the CMake
#                 link graph of BUILD, PUBLIC and PRIVATE alike);
#   clang-format  every C++ file under src/, tools/, lib/, tests/, bench/ and examples/ is
#                 as the root .clang-format formats it;
#   clang-tidy    the checks of the root .clang-tidy (bugprone-*, performance-*) find nothing
#                 in src/, lib/ and tools/ (needs BUILD/compile_commands.json).
# Usage: scripts/check-style.sh [BUILD]   (default: build, a configured build tree). Exit
# status 1 when anything is found; what was found is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0

mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' \
    'lib/*.cpp' 'lib/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'examples/*.cpp')
# The layers, from the ground up: each may include its own headers and those of the layers
# before it in this list; brimlet-extract (tools/) shares the drive map and platform/ headers
# only, and the libraries in lib/ use no layer. Every layer includes from the one root src/,
# so the compiler would take an include of a layer above: this check is the wall.
layers=(platform helpers jobs catalogue extraction gui ui app)
walls=$(printf '%s\n' "${sources[@]}" | xargs awk -v order="${layers[*]}" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    /^[ \t]*#[ \t]*include[ \t]*["<]/ {
        match($0, /["<][^">]*[">]/)
        path = substr($0, RSTART + 1, RLENGTH - 2)
        if (path ~ /(^|\/)\.\.\//) {
            print FILENAME ":" FNR ": includes " path " (climbs out with ../)"
            next
        }
        split(FILENAME, own, "/")
        split(path, used, "/")
        if (!(used[1] in rank))
            next
        if (own[1] == "src" && (own[2] in rank) && rank[used[1]] > rank[own[2]])
            print FILENAME ":" FNR ": " own[2] " includes " path " of a layer above it"
        else if (own[1] == "tools" && used[1] != "platform")
            print FILENAME ":" FNR ": includes " path " (a tool shares platform/ only)"
        else if (own[1] == "lib")
            print FILENAME ":" FNR ": includes " path " (a library uses no layer)"
    }')
if [ -n "$walls" ]; then
    echo "$walls"
    echo "layer walls: the includes above climb out with ../ or reach a layer above their own"
    echo "(the layers from the ground up: ${layers[*]})"
    status=1
fi

# The layers below gui on Qt Core only: the link graph CMake writes for the build tree, walked
# from their libraries through the project's own libraries (Qt's libraries are not walked:
# what Qt Core links is Qt's). Every library named must be in the graph, or the walk would
# find nothing for a renamed one.
core_only=(brimlet_platform brimlet_helpers brimlet_jobs brimlet_catalogue brimlet_extraction)
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "link walls: $build is no configured build tree (cmake -S . -B $build)"
    exit 1
fi
graph=$(mktemp -d)
trap 'rm -rf "$graph"' EXIT
cmake --graphviz="$graph/links.dot" "$build" >/dev/null
links=$(awk -v roots="${core_only[*]}" '
    /^ *"node[0-9]+" \[ label = / {
        match($0, /label = "[^"]*"/)
        name[$1] = substr($0, RSTART + 9, RLENGTH - 10)
        id[name[$1]] = $1
    }
    / -> / { edges[$1] = edges[$1] " " $3 }
    END {
        n = split(roots, start, " ")
        for (i = 1; i <= n; i++) {
            if (!(start[i] in id)) {
                print start[i] ": not in the link graph"
                continue
            }
            # A walk of its own for each library, so that each names what it reaches.
            delete via
            tail = 0
            queue[++tail] = id[start[i]]
            via[id[start[i]]] = start[i]
            for (head = 1; head <= tail; head++) {
                node = queue[head]
                if (name[node] ~ /^Qt6::/)
                    continue
                m = split(edges[node], targets, " ")
                for (j = 1; j <= m; j++) {
                    to = targets[j]
                    if (to in via)
                        continue
                    via[to] = via[node] " -> " name[to]
                    queue[++tail] = to
                    if (name[to] ~ /^brimlet_(gui|ui|app)$/ ||
                        (name[to] ~ /^Qt6::/ && name[to] != "Qt6::Core"))
                        print via[to]
                }
            }
        }
    }' "$graph/links.dot")
if [ -n "$links" ]; then
    echo "$links"
    echo "link walls: the links above reach widgets, another Qt module than Core or a layer"
    echo "of widgets from a layer below gui (${core_only[*]})"
    status=1
fi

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
trap 'rm -rf "$graph" "$report" "$errors"' EXIT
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
[ $status = 0 ] && echo "style: layer and link walls kept, clang-format and clang-tidy clean (${#sources[@]} files formatted, ${#units[@]} units checked)"
exit $status
