#!/usr/bin/env bash
# Times brimlet-extract against cabextract, 7-Zip (7zz), bsdtar and gcab on cabinets made by
# the project's own cabinet writer, all in the same run, and writes a results table.
#
#   bench/run.sh [--readme]      --readme also puts the table into bench/README.md
#   bench/run.sh --table-only    remakes the table (and README) from the last run's results
#
# Environment: BRIMLET_EXTRACT (the tool; default: the first of build-writer/bin and build/bin
# that has it), BENCH_RUNS (timed runs per command, default 5), BENCH_OUT (default bench/out),
# BENCH_CABEXTRACT_LOOP=0 to leave out the 1,000-run cabextract row, BENCH_CASES to time only
# some of: list list-one-folder-small big-mszip big-stored named one-folder ten-folders small flat
# one-folder-small.
# BENCH_CPUS=N runs
# every command on the first N CPUs this shell may use (taskset), for the tables of one and two
# cores; their results and README section are kept apart from the all-core ones.
# BENCH_BASELINE=path adds a row for another build of brimlet-extract (named "baseline"), to
# measure a change against the build before it in the same run; BENCH_BASELINE_LABEL says
# which build it is in the table ("commit 64d30a2"). --readme replaces only the tables of the
# cases timed and keeps the others.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
OUT=${BENCH_OUT:-$HERE/out}
DATA=$OUT/data
WORK=$OUT/work
RUNS=${BENCH_RUNS:-5}
UPDATE_README=0
TABLE_ONLY=0
case "${1:-}" in
    --readme) UPDATE_README=1 ;;
    --table-only) UPDATE_README=1 TABLE_ONLY=1 ;;
esac

ALL_CASES="list list-one-folder-small big-mszip big-stored named one-folder ten-folders small flat one-folder-small"
CASES=${BENCH_CASES:-$ALL_CASES}
CPUS=${BENCH_CPUS:-}
PIN=()
LABEL=""
if [ -n "$CPUS" ]; then
    CPU_LIST=$(python3 -c "import os; print(','.join(map(str, sorted(os.sched_getaffinity(0))[:$CPUS])))")
    PIN=(taskset -c "$CPU_LIST")
    LABEL="-${CPUS}cpu"
fi
RESULTS=$OUT/results$LABEL
CASES_FILE=$RESULTS/cases.txt

if [ $TABLE_ONLY = 0 ]; then
    # shellcheck source-path=SCRIPTDIR source=../scripts/setup.sh
    source "$ROOT/scripts/setup.sh"
    brimlet_install cmake g++ zlib1g-dev python3 hyperfine cabextract 7zip libarchive-tools gcab \
        util-linux time

    # --- the data -------------------------------------------------------------------------------
    cmake -S "$HERE" -B "$OUT/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$OUT/build" -j "$(nproc)" >/dev/null
    GEN=$OUT/build/brimlet-bench-gen
    if [ ! -f "$DATA/.done" ] || [ "$GEN" -nt "$DATA/.done" ]; then
        rm -rf "$DATA"
        "$GEN" "$DATA"
        touch "$DATA/.done"
    fi

    TOOL=${BRIMLET_EXTRACT:-}
    if [ -z "$TOOL" ]; then
        for c in "$ROOT/build-writer/bin/brimlet-extract" "$ROOT/build/bin/brimlet-extract"; do
            if [ -x "$c" ]; then
                TOOL=$c
                break
            fi
        done
    fi
    if [ -z "$TOOL" ] || [ ! -x "$TOOL" ]; then
        echo "brimlet-extract not found: timing the peers only" >&2
        TOOL=""
    fi

    # --- checks: a command is timed only if it does the whole job -------------------------------
    expect() { cat "$DATA/$1.expect"; }
    # "files N bytes B" of what is under a folder.
    tree_summary() {
        local n b
        n=$(find "$1" -type f | wc -l)
        b=$(find "$1" -type f -printf '%s\n' | awk '{s+=$1} END {printf "%d", s}')
        echo "files $n bytes $b"
    }

    SCRIPTS=$OUT/cmd
    rm -rf "$SCRIPTS" "$WORK" "$RESULTS"
    mkdir -p "$SCRIPTS" "$WORK" "$RESULTS"
    : >"$CASES_FILE"

    # add_cmd CASE NAME KIND COMMAND: KIND is "list:N" (prints N names matching many/),
    # "list:N:REGEX" (N lines matching REGEX) or
    # "extract:EXPECT" (fills $WORK/CASE/NAME with what EXPECT says). The command is written to a
    # script so that long argument lists stay out of hyperfine's command line.
    add_cmd() {
        local case=$1 name=$2 kind=$3 cmd=$4
        local dir=$WORK/$case/$name script=$SCRIPTS/$case-$name.sh
        printf '#!/usr/bin/env bash\n%s\n' "${cmd//@DIR@/$dir}" >"$script"
        chmod +x "$script"
        local ok=1 got want
        # The check run also gives the peak memory (maximum resident set, KB).
        local peak=(/usr/bin/time -f %M -o "$RESULTS/$case-$name.peak")
        rm -rf "$dir" && mkdir -p "$dir"
        if [ "${5:-}" = "check-after" ]; then
            # Too slow to run twice: timed once, and its output checked after the timing.
            echo "$case|$name|$script|$dir|$kind" >>"$CASES_FILE"
            return
        fi
        case $kind in
            list:*)
                want=${kind#list:}
                local pattern='many[\\/]dir'
                if [ "${want#*:}" != "$want" ]; then
                    pattern=${want#*:}
                    want=${want%%:*}
                fi
                got=$("${PIN[@]}" "${peak[@]}" "$script" 2>/dev/null | grep -c "$pattern" || true)
                [ "$got" = "$want" ] || ok=0
                got="$got names"
                ;;
            extract:*)
                want=$(expect "${kind#extract:}")
                "${PIN[@]}" "${peak[@]}" "$script" >/dev/null 2>&1 || true
                got=$(tree_summary "$dir")
                [ "$got" = "$want" ] || ok=0
                ;;
        esac
        if [ $ok = 1 ]; then
            echo "$case|$name|$script|$dir" >>"$CASES_FILE"
        else
            echo "$case|$name|-|cannot: got $got, want $want" >>"$CASES_FILE"
            echo "  $case/$name cannot do the job (got $got, want $want)" >&2
        fi
    }

    B=$DATA
    # Listing a two-cabinet set of 100,000 files.
    [ -n "$TOOL" ] && add_cmd list brimlet-extract list:100000 "'$TOOL' /A /D '$B/many-1.cab'"
    [ -n "${BENCH_BASELINE:-}" ] && add_cmd list baseline list:100000 "'$BENCH_BASELINE' /A /D '$B/many-1.cab'"
    add_cmd list cabextract list:100000 "cabextract -l '$B/many-1.cab'"
    add_cmd list 7zz list:100000 "7zz l '$B/many-1.cab'"
    add_cmd list bsdtar list:100000 "bsdtar -tf '$B/many-1.cab'"
    add_cmd list gcab list:100000 "gcab -t '$B/many-1.cab'"

    for kind in mszip stored; do
        c=big-$kind
        f=$B/big-$kind.cab
        [ -n "$TOOL" ] && add_cmd $c brimlet-extract extract:big "'$TOOL' /Y /E /L @DIR@ '$f'"
        [ -n "${BENCH_BASELINE:-}" ] && add_cmd $c baseline extract:big "'$BENCH_BASELINE' /Y /E /L @DIR@ '$f'"
        add_cmd $c cabextract extract:big "cabextract -q -d @DIR@ '$f'"
        add_cmd $c 7zz extract:big "7zz x -y -bd -o@DIR@ '$f' >/dev/null"
        add_cmd $c bsdtar extract:big "bsdtar -xf '$f' -C @DIR@"
        add_cmd $c gcab extract:big "gcab -x -C @DIR@ '$f'"
    done

    # 1,000 named files out of 60,000, in one run where the tool can take a list.
    NAMES=$(tr '\n' ' ' <"$B/sixty-names.txt" | sed 's/\\/\\\\/g')
    [ -n "$TOOL" ] && add_cmd named brimlet-extract extract:sixty-named \
        "'$TOOL' /Y /L @DIR@ '$B/sixty.cab' $NAMES"
    add_cmd named 7zz extract:sixty-named "7zz x -y -bd -o@DIR@ '$B/sixty.cab' @'$B/sixty-names-slash.txt' >/dev/null"
    add_cmd named bsdtar extract:sixty-named "bsdtar -xf '$B/sixty.cab' -C @DIR@ -T '$B/sixty-names-slash.txt'"
    if [ "${BENCH_CABEXTRACT_LOOP:-1}" = 1 ]; then
        add_cmd named "cabextract-1000-runs" extract:sixty-named \
            "while IFS= read -r n; do cabextract -q -d @DIR@ -F \"\$n\" '$B/sixty.cab' || exit 1; done <'$B/sixty-names-slash.txt'" \
            check-after
    fi
    echo "named|gcab|-|cannot: gcab extracts everything or nothing" >>"$CASES_FILE"
    echo "named|cabextract|-|cannot in one run: -F takes one pattern" >>"$CASES_FILE"

    # One 310 MB file in one MSZIP folder, 310 MB in ten folders, 65,535 small files in four
    # folders and in one (twice: flat.cab and one-folder-small.cab, as gcab writes it).
    for c in one-folder ten-folders small flat one-folder-small; do
        f=$B/$c.cab
        [ -n "$TOOL" ] && add_cmd $c brimlet-extract extract:$c "'$TOOL' /Y /E /L @DIR@ '$f'"
        [ -n "${BENCH_BASELINE:-}" ] && add_cmd $c baseline extract:$c "'$BENCH_BASELINE' /Y /E /L @DIR@ '$f'"
        add_cmd $c cabextract extract:$c "cabextract -q -d @DIR@ '$f'"
        add_cmd $c 7zz extract:$c "7zz x -y -bd -o@DIR@ '$f' >/dev/null"
        add_cmd $c bsdtar extract:$c "bsdtar -xf '$f' -C @DIR@"
        add_cmd $c gcab extract:$c "gcab -x -C @DIR@ '$f'"
    done

    # Listing 65,535 small files in one MSZIP folder (as gcab writes such a cabinet).
    L=list:65535:'one-folder-small[\\/]f'
    f=$B/one-folder-small.cab
    [ -n "$TOOL" ] && add_cmd list-one-folder-small brimlet-extract "$L" "'$TOOL' /D '$f'"
    [ -n "${BENCH_BASELINE:-}" ] && add_cmd list-one-folder-small baseline "$L" "'$BENCH_BASELINE' /D '$f'"
    add_cmd list-one-folder-small cabextract "$L" "cabextract -l '$f'"
    add_cmd list-one-folder-small 7zz "$L" "7zz l '$f'"
    add_cmd list-one-folder-small bsdtar "$L" "bsdtar -tf '$f'"
    add_cmd list-one-folder-small gcab "$L" "gcab -t '$f'"

    # --- timing ---------------------------------------------------------------------------------
    for c in $CASES; do
        args=()
        while IFS='|' read -r case name script dir late; do
            if [ "$case" != "$c" ] || [ "$script" = "-" ]; then
                continue
            fi
            # hyperfine takes one run count for all commands: slow ones are timed on their own.
            if [ -n "$late" ]; then
                echo "timing $c/$name (once)" >&2
                hyperfine --runs 1 --prepare "rm -rf '$dir'; mkdir -p '$dir'" \
                    --export-json "$RESULTS/$c-$name.json" -n "$name" "${PIN[*]} $script" >/dev/null
                want=$(expect "${late#extract:}")
                got=$(tree_summary "$dir")
                if [ "$got" != "$want" ]; then
                    rm -f "$RESULTS/$c-$name.json"
                    echo "$case|$name|-|cannot: got $got, want $want" >>"$CASES_FILE"
                fi
                continue
            fi
            args+=(--prepare "rm -rf '$dir'; mkdir -p '$dir'" -n "$name" "${PIN[*]} $script")
        done <"$CASES_FILE"
        if [ ${#args[@]} -gt 0 ]; then
            echo "timing $c" >&2
            hyperfine --warmup 1 --runs "$RUNS" --export-json "$RESULTS/$c.json" "${args[@]}" >/dev/null
        fi
    done
    rm -rf "$WORK"
fi

# --- the table ------------------------------------------------------------------------------
python3 - "$RESULTS" "$CASES_FILE" "$RUNS" "$(nproc)" "$HERE/README.md" "$UPDATE_README" \
    "$CASES" "$CPUS" "${BENCH_BASELINE_LABEL:-}" <<'PY'
import datetime, json, os, re, sys
out, cases_file, runs, cores, readme, update, timed, cpus, baseline = sys.argv[1:10]
titles = {
    "list": "List a 2-cabinet set of 100,000 files (`/A /D`)",
    "big-mszip": "Extract all of ~300 MB, MSZIP (`/Y /E /L dir`)",
    "big-stored": "Extract all of ~300 MB, stored (`/Y /E /L dir`)",
    "named": "Extract 1,000 named files of 60,000 (`/Y /L dir cab names...`)",
    "one-folder": "Extract one 310 MB file in one MSZIP folder (`/Y /E /L dir`)",
    "ten-folders": "Extract 310 MB in 10 MSZIP folders (`/Y /E /L dir`)",
    "small": "Extract 65,535 small files (`/Y /E /L dir`)",
    "flat": "Extract 65,535 small files in one MSZIP folder, all into one folder (`/Y /E /L dir`)",
    "list-one-folder-small": "List 65,535 small files in one MSZIP folder (`/D`)",
    "one-folder-small": "Extract 65,535 small files in one MSZIP folder, as gcab writes them (`/Y /E /L dir`)",
}
order = ["list", "list-one-folder-small", "big-mszip", "big-stored", "named", "one-folder", "ten-folders", "small", "flat",
         "one-folder-small"]
results = {}
for f in os.listdir(out):
    if f.endswith(".json"):
        for r in json.load(open(os.path.join(out, f)))["results"]:
            results[(f.split(".json")[0].split("-cabextract")[0], r["command"])] = r
lines = []
cpu = ""
try:
    for l in open("/proc/cpuinfo"):
        if l.startswith("model name"):
            cpu = l.split(":", 1)[1].strip()
            break
except OSError:
    pass
where = f"on {cpus} core{'s' if cpus != '1' else ''} (`taskset`) of" if cpus else "on"
lines.append(f"Machine: {where} {cores} cores (`nproc`), {cpu}. Median of {runs} runs after one warm-up "
             "(hyperfine); CPU = mean user + system time; peak = largest resident set of the check run before the timing; ratio = peer median / brimlet-extract "
             "median, wall clock (above 1: brimlet-extract is faster).")
lines.append("")
blocks = {}  # case title -> its lines
for c in [c for c in order if c in timed.split()]:
    start = len(lines)
    lines.append(f"#### {titles[c]}")
    lines.append("")
    when = datetime.date.today().isoformat()
    base_note = f"; baseline: {baseline}" if baseline else ""
    lines.append(f"Timed {when}, median of {runs} runs{base_note}.")
    lines.append("")
    lines.append("| tool | median (s) | mean ± sd (s) | CPU (s) | peak (MB) | ratio |")
    lines.append("|---|---:|---:|---:|---:|---:|")
    base = None
    rows = {}  # a later line for the same tool (a failed check after timing) wins
    for l in open(cases_file):
        case, name, script, info = l.rstrip("\n").split("|")[:4]
        if case != c:
            continue
        r = results.get((c, name))
        if script == "-" or r is None:
            rows[name] = (None, info if script == "-" else "not timed")
            continue
        if name == "brimlet-extract":
            base = r["median"]
        rows[name] = (r, "")
    for name, (r, note) in rows.items():
        if r is None:
            lines.append(f"| {name} | — | {note} | | | |")
            continue
        ratio = f"{r['median'] / base:.2f}" if base else "n/a"
        runs_note = f" ({len(r['times'])} run)" if len(r["times"]) == 1 else ""
        cpu = r["user"] + r["system"]
        peak = ""
        try:
            peak = f"{int(open(os.path.join(out, f'{c}-{name}.peak')).read().split()[-1]) / 1024:.0f}"
        except (OSError, ValueError, IndexError):
            pass
        lines.append(f"| {name}{runs_note} | {r['median']:.3f} | {r['mean']:.3f} ± "
                     f"{r.get('stddev') or 0:.3f} | {cpu:.3f} | {peak} | {ratio} |")
    lines.append("")
    blocks[titles[c]] = lines[start:]
table = "\n".join(lines)
open(os.path.join(out, "results.md"), "w").write(table + "\n")
print(table)
if update == "1":
    text = open(readme).read()
    tag = f"results-{cpus}cpu" if cpus else "results"
    a, b = f"<!-- {tag}:begin -->", f"<!-- {tag}:end -->"
    if a not in text:
        text = text.rstrip("\n") + f"\n\n{a}\n{b}\n"
    i, j = text.index(a) + len(a), text.index(b)
    # The cases timed now replace their own tables; the others stay as they were.
    old = text[i:j].strip("\n")
    parts = re.split(r"(?m)^(?=#### )", old)
    head = parts[0] if parts and not parts[0].startswith("#### ") else ""
    kept = [p for p in parts if p.startswith("#### ")]
    keyed = {p.splitlines()[0][5:]: p.rstrip("\n") + "\n" for p in kept}
    for title, block in blocks.items():
        keyed[title] = "\n".join(block).rstrip("\n") + "\n"
    known = [titles[c] for c in order]
    ordered = [t for t in known if t in keyed] + [t for t in keyed if t not in known]
    head = head.strip("\n") or "\n".join(lines[:1])
    body = head + "\n\n" + "\n".join(keyed[t] for t in ordered)
    open(readme, "w").write(text[:i] + "\n" + body.rstrip("\n") + "\n\n" + text[j:])
PY
