#!/usr/bin/env bash
# Action → screen shaded on a headless sway at 1920×1080 and 3840×2160: the program runs with a
# picture window of another program on the screen; build/bench/wayland_shade_probe starts
# `tovrin --action capture-area` (handed to the running program, as a desktop shortcut would)
# and reads the screen back through screencopy until the overlay's shade shows, then closes it
# with Escape. The first round is printed apart (the overlay's page is made cold), then the
# median of the rest; each figure lies between the grab that saw the shade starting and ending.
# Beside it, the hand-over alone: the median of `tovrin --action record-cancel` (which does
# nothing while no recording runs) from its start to its end, the part of each figure that the
# command line's process costs before the running program hears of it.
# KM_SHADE_SPOT=1 reads back only a small region around the spot instead of the whole display
# (wayland_shade_probe's "spot"), so that the reading itself keeps the compositor less busy.
#   bench/wayland_shade.sh [build] [runs]
set -u
here=$(cd "$(dirname "$0")" && pwd)

# Inside the session, as its user: the program, the picture, the probe's lines.
if [ "${1:-}" = --inner ]; then
  program=$2 probe=$3 runs=$4
  source "$here/../tests/e2e/lib.sh"
  source "$here/../tests/e2e/wayland_lib.sh"
  e2e_private_home
  wtype -s 600000 -k Shift_L &
  E2E_FAKES+=($!)
  wl_show_picture
  e2e_fake "$E2E_HOME/notes.jsonl" notification_daemon.py "$E2E_HOME/notes.jsonl"
  e2e_settings "$(e2e_after_capture false true false)"
  e2e_start "$program"
  has_name() { gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.tovrin.kelp-moor | grep -q true; }
  for _ in $(seq 600); do has_name && break; e2e_check_alive; sleep 0.05; done
  has_name || e2e_fail "the program did not start"
  "$probe" "$program" "$((runs + 1))" ${KM_SHADE_SPOT:+spot} || { cat "$E2E_HOME/out.txt"; e2e_fail "the probe failed"; }
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N)
    "$program" --action record-cancel || e2e_fail "the hand-over failed"
    t1=$(date +%s%N)
    echo "handover $(((t1 - t0) / 1000000))"
  done
  e2e_stop
  exit
fi
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-9}
program=$build/tovrin
probe=$build/bench/wayland_shade_probe
[ -x "$probe" ] && [ -x "$program" ] || { echo "build $program and $probe first" >&2; exit 1; }

printf '%-10s %22s %26s %14s\n' size "first ms (grab span)" "median of $runs ms (span)" \
  "hand-over ms"
for size in 1920x1080 3840x2160; do
  out=$("$here/../tools/wayland-session.sh" --desktop sway --size "$size" -- \
    bash -c '"$TOVRIN_SESSION_RUN" "$0" --inner "$1" "$2" "$3"' "$here/wayland_shade.sh" \
    "$program" "$probe" "$runs")
  lines=$(grep -E '^[0-9.]+ [0-9.]+$' <<<"$out")
  handover=$(awk '/^handover / { print $2 }' <<<"$out" | sort -n |
    awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  [ -n "$lines" ] || { echo "$size: no figures" >&2; continue; }
  first=$(head -n1 <<<"$lines")
  median=$(tail -n +2 <<<"$lines" | sort -n | awk '{ a[NR] = $0 } END { print a[int((NR + 1) / 2)] }')
  span() { awk '{ printf "%.1f (%.1f–%.1f)", ($1 + $2) / 2, $2, $1 }' <<<"$1"; }
  printf '%-10s %22s %26s %14s\n' "$size" "$(span "$first")" "$(span "$median")" "$handover"
done
