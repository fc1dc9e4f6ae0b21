#!/usr/bin/env bash
# Settings latency, printed as figures (never part of the test run):
#   1. page → set_settings → reply inside the real web view (webview_bench settings): median
#      and p95 of 50 plain saves and 50 hotkey changes, and the main loop's longest gap;
#   2. the tray's "Einstellungen …" → the settings tab drawn on the screen, first opening and
#      later openings (the window hidden in between), in the real program.
#   bench/settings_latency.sh build
set -u
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$root/tools/xsession.sh" -- "$build/bench/webview_bench" settings || exit 1

[ -n "${TOVRIN_IN_SESSION:-}" ] || exec env TOVRIN_IN_SESSION=1 "$root/tools/xsession.sh" -- "$0" "$@"
