#!/usr/bin/env bash
# Full-display capture → PNG received by another client (wl-paste), on a headless sway at
# 1920×1080 and 3840×2160, beside grim alone writing its PNG (the floor) and beside the
# Screenshot portal's road: the median of <runs> rounds of each, and each one's ratio to grim.
# Then KWin's virtual session at 1920×1080, which offers the portal's road only.
#   bench/wayland_capture.sh [build] [runs]
set -u
cd "$(dirname "$0")/.."

# Inside the session, as its user: one figure per road, in milliseconds.
rounds() {  # <probe> <runs>
  local probe=$1 runs=$2
  local out
  out=$(mktemp -d)
  median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    grim - >/dev/null
    t1=$(date +%s%N)
    awk -v d=$((t1 - t0)) 'BEGIN { printf "%.1f\n", d / 1e6 }'
  done | median >"$out/grim"
  "$probe" "$runs" | awk '{ print $1 }' | median >"$out/layer"
  "$probe" --portal "$runs" | awk '{ print $1 }' | median >"$out/portal"
  echo "$(cat "$out/grim") $(cat "$out/layer") $(cat "$out/portal")"
  rm -rf "$out"
}
if [ "${1:-}" = --rounds ]; then
  rounds "$2" "$3"
  exit
fi
if [ "${1:-}" = --portal-rounds ]; then
  "$2" --portal "$3" | awk '{ print $1 }' | sort -n |
    awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
  exit
fi
build=${1:-build}
runs=${2:-9}
probe=$(realpath "$build/bench/wayland_capture_probe")
[ -x "$probe" ] || { echo "build $probe first" >&2; exit 1; }
self=$(realpath "$0")

printf '%-10s %10s %16s %16s\n' size "grim ms" "screencopy ms" "portal ms"
for size in 1920x1080 3840x2160; do
  read -r grim layer portal < <(tools/wayland-session.sh --desktop sway --size "$size" -- \
    bash -c '"$TOVRIN_SESSION_RUN" "$0" --rounds "$1" "$2"' "$self" "$probe" "$runs")
  ratio() { awk -v a="$1" -v b="$grim" 'BEGIN { printf "%.2f", a / b }'; }
  printf '%-10s %10s %10s (%4s×) %10s (%4s×)\n' "$size" "$grim" "$layer" "$(ratio "$layer")" \
    "$portal" "$(ratio "$portal")"
done
read -r portal < <(tools/wayland-session.sh --desktop kde --size 1920x1080 -- \
  bash -c '"$TOVRIN_SESSION_RUN" "$0" --portal-rounds "$1" "$2"' "$self" "$probe" "$runs")
printf '%-10s %10s %16s %10s (KDE)\n' 1920x1080 - - "$portal"
