#!/usr/bin/env bash
# Peak memory (maximum resident set) of one whole process per export of the detailed report of every
# entry, at several data sizes, so that growth shows; each figure against its goal where there is one.
#   csv, pdf   the export as an export process makes it (bench/export_driver.cpp): entry rows in batches,
#              a CSV written as its rows are made, a PDF document laid out as they are made
#   none       the report rows kept (read and prepared, no file)
#   tab-csv, tab-pdf   as the Reports tab does it: every entry row at once, then the whole report written
# Usage: bench/memory.sh [BUILD_DIR] [--million]     (a Release build with the export_driver target)
#        QUORVIN_BENCH_PDF_MILLION=1 adds the PDFs of 1 000 000 entries (about 470 MB each).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
driver=${QUORVIN_EXPORT_DRIVER:-$build/bench/export_driver}
[ -x "$driver" ] || { echo "build the export_driver target first: $driver" >&2; exit 1; }
sizes=(10000 100000)
[ "${2:-}" = "--million" ] && sizes+=(1000000)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

goal() {  # the peak allowed for an export of this size and kind, or nothing
    case "$1 $2" in
        "100000 csv") echo 60 ;;
        "100000 pdf") echo 100 ;;
        "1000000 csv") echo 400 ;;
        "1000000 pdf") echo 700 ;;
    esac
}

printf '%9s %-8s %10s %10s %14s  %s\n' entries kind "peak MB" "file MB" "goal" "steps (this process)"
for n in "${sizes[@]}"; do
    "$driver" --build "$n" > /dev/null
    for kind in none csv pdf tab-csv tab-pdf; do
        case "$kind" in *pdf)
            [ "$n" = 1000000 ] && [ "${QUORVIN_BENCH_PDF_MILLION:-}" != 1 ] && continue ;;
        esac
        file="$out/report.$kind"
        /usr/bin/time -v "$driver" "$n" "$kind" "$file" > "$out/steps" 2> "$out/time"
        peak_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$out/time")
        peak=$(echo "$peak_kb / 1024" | bc -l)
        size=0
        [ -f "$file" ] && size=$(stat -c %s "$file")
        limit=$(goal "$n" "$kind")
        verdict=""
        if [ -n "$limit" ]; then
            if [ "$(echo "$peak <= $limit" | bc -l)" = 1 ]; then verdict="<= $limit met"; else verdict="<= $limit NOT MET"; fi
        fi
        printf '%9s %-8s %10.1f %10.1f %14s  %s\n' "$n" "$kind" "$peak" "$(echo "$size / 1000000" | bc -l)" \
            "$verdict" "$(cat "$out/steps")"
        rm -f "$file"
    done
done
