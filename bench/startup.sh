#!/usr/bin/env bash
# Start-up under Xvfb: time from launch until the main window is shown, and the resident memory a
# few seconds after, on a fresh data file and on one with 100 000 entries (medians of RUNS launches).
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   (needs the quorvin-time-tracker and export_driver targets)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
runs=${2:-5}
exe="$build/src/launcher/quorvin-time-tracker"
driver="$build/bench/export_driver"
for f in "$exe" "$driver"; do [ -x "$f" ] || { echo "build this first: $f" >&2; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
large=$("$driver" --build 100000)

cat > "$work/in_x.sh" <<'INNER'
set -euo pipefail
exe=$1 db=$2
title="Quorvin Time Tracker - Quorvin Software"
start=$(date +%s%N)
"$exe" --database "$db" > /dev/null 2>&1 &
pid=$!
until xwininfo -root -tree 2> /dev/null | grep -qF "\"$title\""; do
    kill -0 "$pid" 2> /dev/null || { echo "exited early" >&2; exit 1; }
    sleep 0.01
done
shown=$(date +%s%N)
sleep 3
rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
kill "$pid"; wait "$pid" 2> /dev/null || true
echo "$(( (shown - start) / 1000000 )) $(( rss / 1024 )) $(( hwm / 1024 ))"
INNER

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-16s %14s %12s %12s\n' "data file" "to window ms" "RSS MB" "peak RSS MB"
for kind in fresh 100000; do
    : > "$work/results"
    for _ in $(seq "$runs"); do
        rm -f "$work"/data.db*
        [ "$kind" = 100000 ] && cp "$large" "$work/data.db"
        xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/in_x.sh" "$exe" "$work/data.db" >> "$work/results"
    done
    printf '%-16s %14s %12s %12s\n' "$kind" "$(cut -d' ' -f1 "$work/results" | median)" \
        "$(cut -d' ' -f2 "$work/results" | median)" "$(cut -d' ' -f3 "$work/results" | median)"
done
