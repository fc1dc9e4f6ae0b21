#!/usr/bin/env bash
# The program's start: exec → first window mapped on a first start (the welcome), and a cold
# start with an image path → the editor's window mapped and the image drawn in it, both in the
# X server's clock (build/bench/startup_probe starts the program itself), and a later start's
# hand-over to the running program, exec → exit. Each run has its own
# X session and private home. Beside the first start, the floor: an empty web view in a minimal
# GTK program (build/bench/blank_webview --window), shown once loaded. Then the libraries: what
# the executable links (ldd) and what its process maps at idle. Prints one line per figure:
# "name: value (target ...)", the median of the runs with their range.
#   bench/startup.sh [build dir] [runs]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-5}

# Inside the private session: one run of each start; prints "<figure> <ms>" lines.
if [ "${KM_STARTUP_INNER:-}" = 1 ]; then
  source "$here/../tests/e2e/lib.sh"
  e2e_private_home
  "$build/bench/startup_probe" --idle-ms "${KM_STARTUP_IDLE_MS:-6000}" -- "$build/tovrin" |
    sed 's/^/first-start-/' || exit 1
  rm -rf "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR" "$(dirname "$E2E_SETTINGS")"
  chmod 700 "$XDG_RUNTIME_DIR"
  e2e_settings
  # A flat colour larger than the editor's window: its centre shows the colour once drawn.
  convert -size 1600x1000 xc:'#c8327a' "$E2E_HOME/flat.png"
  "$build/bench/startup_probe" --colour c8327a --idle-ms 0 -- "$build/tovrin" \
    "$E2E_HOME/flat.png" | sed 's/^/image-/' | grep -v mapped-libraries
  [ "${PIPESTATUS[0]}" = 0 ] || exit 1
  # A later start while the program runs: exec → it handed its request over and ended. The first
  # later start opens the settings window; once it shows, the second is timed.
  "$build/tovrin" >/dev/null 2>&1 &
  resident=$!
  until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetNameOwner org.tovrin.kelp-moor >/dev/null 2>&1; do
    kill -0 "$resident" 2>/dev/null || exit 1
    sleep 0.05
  done
  "$build/tovrin" >/dev/null 2>&1 || { kill "$resident"; exit 1; }
  timeout 30 xdotool search --sync --onlyvisible --name '^Einstellungen$' >/dev/null
  began=$(date +%s%N)
  "$build/tovrin" >/dev/null 2>&1 || { kill "$resident"; exit 1; }
  echo "later-start $((($(date +%s%N) - began) / 1000000))"
  kill "$resident"
  wait "$resident"
  # The floor: an empty web view in a minimal GTK program, shown once its page has loaded.
  "$build/bench/startup_probe" --idle-ms 0 -- "$build/bench/blank_webview" --window |
    sed 's/^/floor-/' | grep -v mapped-libraries
  exit "${PIPESTATUS[0]}"
fi

# The median and range of the numbers on stdin: "median [min–max]".
summary() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "none"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%d ms [%d–%d ms over %d runs]", m, v[1], v[NR], NR }'
}

figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
echo "uptime: $(uptime)"
for ((run = 1; run <= runs; run++)); do
  KM_STARTUP_INNER=1 "$here/../tools/xsession.sh" -- "$0" "$build" "$runs" >>"$figures" ||
    { echo "run $run failed" >&2; exit 1; }
done
figure() { awk -v k="$1" '$1 == k { print $2 }' "$figures" | summary; }
echo "exec → first window mapped (welcome, first start): $(figure first-start-mapped) (target ≤ 600 ms)"
echo "exec → window mapped, an empty web view in a minimal GTK program: $(figure floor-mapped) (the floor of the row above)"
echo "exec → a later start handed over and ended (a program runs): $(figure later-start) (no window, no web context)"
echo "exec → editor window mapped (image path): $(figure image-mapped) (no target of its own)"
echo "exec → image drawn in the editor (cold start with an image path): $(figure image-drawn) (target ≤ 1000 ms)"
echo "libraries linked (ldd | wc -l): $(ldd "$build/tovrin" | wc -l) (target: what the tray, the hotkeys and the first window need)"
echo "libraries mapped at idle by the main process (/proc/PID/maps): $(awk '$1 == "first-start-mapped-libraries" { print $2 }' "$figures" | sort -n | tail -n1) (target: as few as ldd's)"
echo "uptime: $(uptime)"
