#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own Xvfb display, session bus and
# accessibility bus, so the accessibility tests need nothing from the machine they run on.
# Usage: run_session.sh COMMAND [ARGS...]
set -euo pipefail
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the given descriptor.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1400x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 1 100); do
    if read -r -t 0.2 display <&"$display_fd"; then break; fi
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

address=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus" && head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS="$address"
export DBUS_SESSION_BUS_PID=$(sed -n 2p "$work/bus")
# The accessibility bus and its registry; the bridge of each Qt process registers there.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.1
done
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
"$@"
