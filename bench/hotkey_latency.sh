#!/usr/bin/env bash
# Hotkey to clipboard at 1920x1080 and 3840x2160: starts the program in a private X session per
# size (copy on, save and show off, a fake notification server), shows a screen-like fixture as
# the root background, and runs build/bench/hotkey_clipboard_probe, which presses the
# full-screen hotkey through XTest and times the new clipboard owner and the TARGETS answer
# listing image/png in the X server's clock.
#   bench/hotkey_latency.sh [build dir] [runs] [size...]     (default: build 15 1920x1080 3840x2160)
# KM_PROBE_VERBOSE=1 also prints the server times of each run; KM_KEEP_OUT=<prefix> keeps the
# program's output of each size as <prefix>.<size>, to line up its own records with them (the
# server's clock is CLOCK_MONOTONIC in milliseconds).
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-15}
shift $(($# < 2 ? $# : 2))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 3840x2160)

# Inside the private session: one size.
if [ "${KM_LATENCY_INNER:-}" = 1 ]; then
  source "$here/../tests/e2e/lib.sh"
  e2e_private_home
  source "$here/bench_session.sh"
  size=$(xdpyinfo | awk '/dimensions:/ {print $2}')
  bench_background "${size%x*}"
  bench_start "$build/tovrin" '{"fullscreen": "CmdOrCtrl+Shift+1"}'
  "$build/bench/hotkey_clipboard_probe" --keys ctrl+shift+1 --runs "$runs" ${KM_PROBE_VERBOSE:+--verbose}
  status=$?
  e2e_stop
  [ -n "${KM_KEEP_OUT:-}" ] && cp "$E2E_HOME/out.txt" "$KM_KEEP_OUT.$size"
  exit $status
fi

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for size in "${sizes[@]}"; do
  KM_LATENCY_INNER=1 "$here/../tools/xsession.sh" --size "$size" -- "$0" "$build" "$runs" ||
    exit 1
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
