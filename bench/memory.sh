#!/usr/bin/env bash
# Peak memory (maximum resident set) of one whole process per export: reading, preparing and writing
# the report of every entry, to CSV and to PDF, at several data sizes, so that growth shows.
# Usage: bench/memory.sh [BUILD_DIR] [--million]     (a Release build with the export_driver target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
driver=${QUORVIN_EXPORT_DRIVER:-$build/bench/export_driver}
[ -x "$driver" ] || { echo "build the export_driver target first: $driver" >&2; exit 1; }
sizes=(10000 50000 100000)
[ "${2:-}" = "--million" ] && sizes+=(1000000)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%9s %-5s %10s %10s  %s\n' entries kind "peak MB" "file MB" "steps (this process)"
for n in "${sizes[@]}"; do
    "$driver" --build "$n" > /dev/null
    for kind in none csv pdf; do
        [ "$n" = 1000000 ] && [ "$kind" = pdf ] && [ "${QUORVIN_BENCH_PDF_MILLION:-}" != 1 ] && continue
        file="$out/report.$kind"
        /usr/bin/time -v "$driver" "$n" "$kind" "$file" > "$out/steps" 2> "$out/time"
        peak_kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$out/time")
        size=0
        [ -f "$file" ] && size=$(stat -c %s "$file")
        printf '%9s %-5s %10.1f %10.1f  %s\n' "$n" "$kind" "$(echo "$peak_kb / 1024" | bc -l)" \
            "$(echo "$size / 1000000" | bc -l)" "$(cat "$out/steps")"
        rm -f "$file"
    done
done
