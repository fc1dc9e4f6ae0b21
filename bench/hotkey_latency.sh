#!/usr/bin/env bash
# Hotkey to clipboard: presses the full-screen hotkey and times until the capture is on the
# clipboard as image/png, several times; prints each figure and the median in ms.
#   tools/xsession.sh -- bench/hotkey_latency.sh build/tovrin [runs]
set -u
program=$1
runs=${2:-10}
source "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_private_home
cat >"$E2E_SETTINGS" <<JSON
{"welcomeShown": true, "afterCapture": {"show": false, "copy": true, "save": false},
 "hotkeys": {"fullscreen": "CmdOrCtrl+Shift+1"}}
JSON
e2e_start "$program"
for _ in $(seq 100); do [ -f "$E2E_LOG" ] && break; sleep 0.1; done
sleep 2  # hotkeys registered, platform warmed

now_ms() { date +%s%3N; }
has_image() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png; }
figures=()
for _ in $(seq "$runs"); do
  # Hand the clipboard to someone else, so the next capture's ownership is what we see.
  echo reset | xclip -selection clipboard -i
  while has_image; do sleep 0.01; done
  start=$(now_ms)
  xdotool key ctrl+shift+1
  until has_image; do
    [ $(( $(now_ms) - start )) -gt 5000 ] && { echo "no capture within 5 s" >&2; exit 1; }
  done
  figures+=($(( $(now_ms) - start )))
  sleep 0.3
done
kill -TERM "$E2E_PID"; wait "$E2E_PID"; E2E_PID=
sorted=($(printf '%s\n' "${figures[@]}" | sort -n))
echo "hotkey to clipboard (ms, includes xdotool and xclip polling): ${figures[*]}"
echo "median: ${sorted[$(( ${#sorted[@]} / 2 ))]} ms"
