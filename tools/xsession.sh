#!/usr/bin/env bash
# Runs a command inside a private X session: Xvfb on a free display (chosen by the server
# through -displayfd, never a fixed number), openbox, and a private D-Bus session bus. Every
# process started here is stopped by PID afterwards; the command's exit status is returned.
#   tools/xsession.sh [--size WxH] [--without EXTENSION]... -- command args...
set -u
size=1920x1080
without=()  # server extensions turned off, as on servers that lack them
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --without) without+=(-extension "$2"); shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--size WxH] -- command..." >&2; exit 2; }

tmp=$(mktemp -d)
pids=()
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  sleep 0.2
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

mkfifo "$tmp/displayfd"
Xvfb -displayfd 9 -screen 0 "${size}x24" -noreset -nolisten tcp "${without[@]}" 9>"$tmp/displayfd" \
  >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 display <"$tmp/displayfd" || { echo "Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
# An X11 session: a compositor of the caller's own desktop is not this session's.
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11

# A private bus that can start no service of the machine's: its service folder stays empty.
# dbus-daemon prints its address and PID.
source "$(dirname "$0")/private-bus.sh"
mkdir "$tmp/services"
private_bus_config "$tmp/session.conf" "$tmp" "$tmp/services"
dbus-daemon --config-file="$tmp/session.conf" --nofork --print-address=3 --print-pid=4 \
  3>"$tmp/bus.addr" 4>"$tmp/bus.pid" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/bus.addr" ] && break; sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$tmp/bus.addr")
export NO_AT_BRIDGE=1
# GSettings would ask the bus for dconf's service, which this bus cannot start.
export GSETTINGS_BACKEND=memory
export GTK_A11Y=none

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

"$@"
status=$?
exit $status
