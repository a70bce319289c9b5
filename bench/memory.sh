#!/usr/bin/env bash
# Peak memory (maximum resident set) of one whole process per export of the detailed report of every
# entry, at several data sizes, so that growth shows; each figure against its goal where there is one.
#   csv, pdf   the export made with the batch builders alone (bench/export_driver.cpp): entry rows in
#              batches, a CSV written as its rows are made, a PDF document laid out as they are made
#   none       the report rows kept (read and prepared, no file)
#   cli-csv, cli-pdf   the product's command line: quorvin report --format csv -o FILE, quorvin export-pdf
#   window, window-csv, window-pdf   the product's window (bench/window_export_driver.cpp): the Detailed
#              report of all dates shown on the Reports tab, then its "Export CSV" or "Export PDF"; the
#              steps say what the export adds to the window with the report shown
# Usage: bench/memory.sh [BUILD_DIR] [--million]     (a Release build with the export_driver,
#        window_export_driver and quorvin targets)
#        QUORVIN_BENCH_PDF_MILLION=1 adds the PDFs of 1 000 000 entries (about 470 MB each).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
driver=${QUORVIN_EXPORT_DRIVER:-$build/bench/export_driver}
window_driver=$build/bench/window_export_driver
cli=$build/src/cli/quorvin
for f in "$driver" "$window_driver" "$cli"; do [ -x "$f" ] || { echo "build this first: $f" >&2; exit 1; }; done
sizes=(10000 100000)
[ "${2:-}" = "--million" ] && sizes+=(1000000)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

goal() {  # the peak allowed for an export process of this size and kind, or nothing
    case "$1 ${2#cli-}" in
        "100000 csv") echo 60 ;;
        "100000 pdf") echo 100 ;;
        "1000000 csv") echo 400 ;;
        "1000000 pdf") echo 700 ;;
    esac
}

printf '%9s %-10s %10s %10s %14s  %s\n' entries kind "peak MB" "file MB" "goal" "steps (this process)"
for n in "${sizes[@]}"; do
    data=$("$driver" --build "$n")
    # The window may write its settings into the file it opens: it gets a copy.
    cp "$data" "$out/window.db"
    for kind in none csv pdf cli-csv cli-pdf window window-csv window-pdf; do
        case "$kind" in *pdf)
            [ "$n" = 1000000 ] && [ "${QUORVIN_BENCH_PDF_MILLION:-}" != 1 ] && continue ;;
        esac
        file="$out/report.$kind"
        case "$kind" in
            cli-csv) command=("$cli" --database "$data" report --format csv -o "$file") ;;
            cli-pdf) command=("$cli" --database "$data" export-pdf -o "$file") ;;
            window*) command=("$window_driver" "$out/window.db" "${kind#window-}" "$file") ;;
            *) command=("$driver" "$n" "$kind" "$file") ;;
        esac
        [ "$kind" = window ] && command[2]=none
        /usr/bin/time -v "${command[@]}" > "$out/steps" 2> "$out/time" || { cat "$out/time" >&2; exit 1; }
        [[ $kind == cli-* ]] && echo "(quorvin)" > "$out/steps"
        peak_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$out/time")
        peak=$(echo "$peak_kb / 1024" | bc -l)
        size=0
        [ -f "$file" ] && size=$(stat -c %s "$file")
        limit=$(goal "$n" "$kind")
        verdict=""
        if [ -n "$limit" ]; then
            if [ "$(echo "$peak <= $limit" | bc -l)" = 1 ]; then verdict="<= $limit met"; else verdict="<= $limit NOT MET"; fi
        fi
        printf '%9s %-10s %10.1f %10.1f %14s  %s\n' "$n" "$kind" "$peak" "$(echo "$size / 1000000" | bc -l)" \
            "$verdict" "$(cat "$out/steps")"
        rm -f "$file"
    done
done
