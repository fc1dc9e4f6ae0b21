#!/usr/bin/env bash
# The capture overlay's speed at 1920x1080 and 3840x2160 per monitor, with one and with two
# monitors side by side (xrandr --setmonitor): in a private X session per case it starts the
# program (copy on, save and show off, a fake notification server), shows a screen-like fixture
# as the root background, and runs build/bench/overlay_latency_probe: hotkey → every overlay
# mapped → the shade seen on every monitor; the loupe's repaints per second while the pointer
# moves 1 px per 8 ms, hovering and dragging; mouse-up → clipboard owned and image/png listed.
# All in the X server's clock. The first run is printed apart, then the median of the runs.
#   bench/overlay_latency.sh [build dir] [runs] [case...]
#     case = <monitor size>x<monitors>, default: 1920x1080x1 1920x1080x2 3840x2160x1 3840x2160x2
# KM_PROBE_VERBOSE=1 also prints the server times of every stage of each run.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-10}
shift $(($# < 2 ? $# : 2))
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(1920x1080x1 1920x1080x2 3840x2160x1 3840x2160x2)

# Inside the private session: one case.
if [ "${KM_OVERLAY_INNER:-}" = 1 ]; then
  source "$here/../tests/e2e/lib.sh"
  e2e_private_home
  w=$KM_MONITOR_W h=$KM_MONITOR_H n=$KM_MONITORS
  monitors=${w}x${h}+0+0
  if [ "$n" = 2 ]; then
    xrandr --setmonitor L "$w/508x$h/286+0+0" screen >/dev/null
    xrandr --setmonitor R "$w/508x$h/286+$w+0" none >/dev/null
    [ "$(xrandr --listmonitors | head -n1)" = "Monitors: 2" ] || e2e_fail "two monitors not set up"
    monitors="$monitors,${w}x${h}+$w+0"
  fi
  source "$here/bench_session.sh"
  bench_background "$w"
  bench_start "$build/tovrin" '{"area": "CmdOrCtrl+Shift+2"}'
  "$build/bench/overlay_latency_probe" --monitors "$monitors" --keys ctrl+shift+2 \
    --runs "$runs" ${KM_PROBE_VERBOSE:+--verbose}
  status=$?
  e2e_stop
  exit $status
fi

echo "uptime: $(uptime)"
for c in "${cases[@]}"; do
  IFS=x read -r w h n <<<"$c"
  echo "== $n monitor(s) of ${w}x${h}"
  KM_OVERLAY_INNER=1 KM_MONITOR_W=$w KM_MONITOR_H=$h KM_MONITORS=$n \
    "$here/../tools/xsession.sh" --size "$((w * n))x$h" -- "$0" "$build" "$runs" || exit 1
done
echo "uptime: $(uptime)"
