#!/usr/bin/env bash
# Settings latency, printed as figures (never part of the test run):
#   1. page → set_settings → reply inside the real web view (webview_bench settings): median
#      and p95 of 50 plain saves and 50 hotkey changes, and the main loop's longest gap;
#   2. the tray's "Einstellungen …" → the settings tab drawn on the screen in the real program,
#      the first opening and ten later ones (the window hidden in between).
#   bench/settings_latency.sh [build folder]
set -u
build=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${TOVRIN_IN_SESSION:-}" ]; then
  "$root/tools/xsession.sh" -- "$build/bench/webview_bench" settings || exit 1
  exec env TOVRIN_IN_SESSION=1 "$root/tools/xsession.sh" -- "$0" "$build"
fi

source "$root/tests/e2e/lib.sh"
e2e_private_home
e2e_settings
registered=$E2E_HOME/watcher.txt
e2e_fake "$registered" status_notifier_watcher.py "$registered"
e2e_start "$build/tovrin"
e2e_tray_connect "$registered" || e2e_fail "no tray item"
item=$(e2e_tray_item_id "Einstellungen …")
sleep 2  # the program's start-up settles first

# The window is centred: its Allgemein tab (active, --smoke) at (20, 30) inside it.
x=$(((1920 - 820) / 2 + 1 + 20)); y=$(((1080 - 580) / 2 + 20 + 30))
probe() { /usr/bin/python3 "$root/bench/settings_open_probe.py" "$E2E_TRAY_NAME" "$E2E_TRAY_MENU" "$item" "$x" "$y" 23252A; }
first=$(probe) || e2e_fail "the first opening was not seen"
win=$(xdotool search --onlyvisible --name '^Einstellungen$' | head -1)
read -r wx wy < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
[ "$wx" -eq $((x - 20)) ] && [ "$wy" -eq $((y - 30)) ] ||
  echo "note: window at $wx,$wy; the probe looked at $x,$y" >&2
later=()
for _ in $(seq 10); do
  xdotool windowactivate --sync "$win" key alt+F4
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Einstellungen$' >/dev/null 2>&1 || break
    sleep 0.05
  done
  sleep 0.3
  later+=("$(probe)") || e2e_fail "a later opening was not seen"
done
sorted=$(printf '%s\n' "${later[@]}" | sort -n)
echo "tray \"Einstellungen …\" → Allgemein drawn: first opening $first ms; later openings" \
  "median $(echo "$sorted" | sed -n 6p) ms (min $(echo "$sorted" | head -1), max" \
  "$(echo "$sorted" | tail -1), 10 runs); load $(cut -d' ' -f1-3 /proc/loadavg)"
e2e_stop
