#!/usr/bin/env bash
# Start-up: the time from launch until the main window is shown (mapped by the X server), the processor
# time used until then, and the resident memory a few seconds later, on a fresh data file and on one with
# 100 000 entries.
#
# All launches share one Xvfb server and one session bus, started once, so that they differ only in the
# program. When KTimeTracker (Debian package ktimetracker) is installed it is the peer: it is launched in
# the same rounds, alternating with ours, on its own fresh data, and each round gives the ratio of our
# launch with 100 000 entries to its launch, in wall time and in processor time (the measure that a
# machine shared with other work disturbs least). Without it, the figures stand alone and the fresh-file
# launch is their reference. Times are medians with their range over RUNS rounds (after one round not
# counted).
#
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   (needs the quorvin-time-tracker, window_watch and
#        export_driver targets of a Release build)
# Goals: 100 000 entries at most 0.35x the peer's time in the same round; resident memory at most 45 MB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
runs=${2:-7}
exe="$build/src/launcher/quorvin-time-tracker"
watch="$build/bench/window_watch"
driver="$build/bench/export_driver"
for f in "$exe" "$watch" "$driver"; do [ -x "$f" ] || { echo "build this first: $f" >&2; exit 1; }; done
peer=$(command -v ktimetracker || true)
work=$(mktemp -d)
large=$("$driver" --build 100000)

display=""
for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2> /dev/null || true; wait "$xvfb" 2> /dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
export DISPLAY=$display

# One launch: "{ms} {resident MB} {peak MB} {CPU ms}" on stdout. Each program keeps its data under $work.
launch() {
    case "$1" in
        fresh | large)
            rm -f "$work"/data.db*
            [ "$1" = large ] && cp "$large" "$work/data.db"
            LOCALAPPDATA="$work/local" "$watch" --settle 3 -- "$exe" --database "$work/data.db" ;;
        peer)
            HOME="$work/peer-home" XDG_DATA_HOME="$work/peer-home/data" XDG_CONFIG_HOME="$work/peer-home/config" \
                XDG_CACHE_HOME="$work/peer-home/cache" "$watch" --settle 3 -- "$peer" ;;
    esac
}

# The rounds run inside one session bus, which KDE programs expect.
cat > "$work/rounds.sh" <<'ROUNDS'
set -euo pipefail
runs=$1 peer=$2
kinds=(fresh large)
[ -n "$peer" ] && kinds+=(peer)
for round in $(seq 0 "$runs"); do
    # Alternate the order from round to round, so that no program always follows the same one.
    order=("${kinds[@]}")
    [ $((round % 2)) = 1 ] && order=($(printf '%s\n' "${kinds[@]}" | tac))
    for kind in "${order[@]}"; do
        result=$(launch "$kind")
        [ "$round" = 0 ] && continue  # warming the file cache
        echo "$round $kind $result"
    done
done
ROUNDS
export -f launch
export work large exe watch peer
dbus-run-session -- bash "$work/rounds.sh" "$runs" "$peer" > "$work/results" 2> "$work/errors" || {
    cat "$work/errors" >&2
    exit 1
}

summary() {  # values on stdin -> "median (min-max)"
    sort -n | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}
column() { awk -v k="$1" -v c="$2" '$2 == k { print $c }' "$work/results"; }

printf '%d rounds, one X server and session bus; medians (range)\n' "$runs"
printf '%-22s %24s %24s %22s %22s\n' "launch" "to window ms" "CPU ms to window" "RSS MB" "peak RSS MB"
for kind in fresh large peer; do
    [ "$kind" = peer ] && [ -z "$peer" ] && continue
    case "$kind" in fresh) label="fresh data file" ;; large) label="100 000 entries" ;; peer) label="KTimeTracker (fresh)" ;; esac
    printf '%-22s %24s %24s %22s %22s\n' "$label" "$(column "$kind" 3 | summary)" "$(column "$kind" 6 | summary)" \
        "$(column "$kind" 4 | summary)" "$(column "$kind" 5 | summary)"
done

ratios() {  # the per-round ratio of one kind's figure (column $3) to another's
    awk -v a="$1" -v b="$2" -v c="$3" '$2 == a { x[$1] = $c } $2 == b { y[$1] = $c } END {
        for (r in x) if (r in y && y[r] > 0) print x[r] / y[r] }' "$work/results"
}
rss=$(column large 4 | summary)
rss_median=${rss%% *}
if [ -n "$peer" ]; then
    wall=$(ratios large peer 3 | summary)
    cpu=$(ratios large peer 6 | summary)
    echo "100 000 entries / KTimeTracker, same round: wall $wall x, CPU $cpu x"
    echo "fresh data file / KTimeTracker, same round: wall $(ratios fresh peer 3 | summary) x, CPU $(ratios fresh peer 6 | summary) x"
    for measure in wall cpu; do
        value=${!measure}
        echo "goal: at most 0.35x KTimeTracker's time ($measure): $(awk -v r="${value%% *}" 'BEGIN { print (r <= 0.35) ? "met" : "NOT MET" }')"
    done
else
    echo "no peer installed (ktimetracker); 100 000 entries / fresh data file, same round:" \
        "wall $(ratios large fresh 3 | summary) x, CPU $(ratios large fresh 6 | summary) x"
fi
echo "goal: resident memory with 100 000 entries at most 45 MB: $(awk -v m="$rss_median" 'BEGIN { print (m <= 45) ? "met" : "NOT MET" }')"
