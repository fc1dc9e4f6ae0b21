#!/usr/bin/env bash
# The memory the editor costs, in the real program under Xvfb: PSS from /proc/<pid>/smaps_rollup
# of the program (main), its WebKitWebProcess and WebKitNetworkProcess children, and their sum.
#   bench/editor_memory.sh [build dir]
# One 1920x1080 session. Idle (no window open); a full-screen capture (Ctrl+Shift+1, editor on)
# shown in the editor, then the editor hidden (Escape); then a fresh start with a 16384x8192 PNG
# as its argument: the peak while it opens, 30 s after the editor showed, annotated (a rectangle
# drawn and moved, a pen stroke), and after hiding it.
# Prints one line per figure, "name: value (target ...)"; MB are 10^6 bytes. PSS shares the
# libraries' pages among every process that maps them, so it falls while other programs of the
# same libraries run; the moments also print private memory, which they do not move.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)

if [ "${KM_EDITOR_MEMORY_INNER:-}" != 1 ]; then
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
  KM_EDITOR_MEMORY_INNER=1 "$here/../tools/xsession.sh" --size 1920x1080 -- "$0" "$build" || exit 1
  echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

source "$here/../tests/e2e/lib.sh"
source "$here/bench_session.sh"
e2e_private_home
program=${KM_EDITOR_MEMORY_PROGRAM:-$build/tovrin}

# PSS in kB of one process, 0 when it is gone.
pss_of() { awk '/^Pss:/ {print $2; found = 1} END {if (!found) print 0}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }
# "main web network" PSS in kB; several processes of a kind are added up.
pss_now() {
  local main web=0 network=0 pid
  main=$(pss_of "$E2E_PID")
  for pid in $(pgrep -P "$E2E_PID" -f WebKitWebProcess); do web=$((web + $(pss_of "$pid"))); done
  for pid in $(pgrep -P "$E2E_PID" -f WebKitNetworkProcess); do network=$((network + $(pss_of "$pid"))); done
  echo "$main $web $network"
}
# Private memory in kB (clean and dirty) of the program and its web and network processes.
private_now() {
  local pid sum=0
  for pid in "$E2E_PID" $(pgrep -P "$E2E_PID" -f 'WebKit(Web|Network)Process'); do
    sum=$((sum + $(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s + 0}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)))
  done
  echo "$sum"
}
mb() { awk -v k="$1" 'BEGIN { printf "%.0f", k * 1024 / 1e6 }'; }
# Prints the moment's lines: each process and the sum (with the sum's target, if given).
report() {  # <moment> <main kB> <web kB> <network kB> [total target]
  local total=$(($2 + $3 + $4))
  echo "$1, main PSS: $(mb "$2") MB"
  echo "$1, web process PSS: $(mb "$3") MB"
  echo "$1, network process PSS: $(mb "$4") MB"
  echo "$1, total PSS: $(mb "$total") MB${5:+ (target $5)}"
  echo "$1, total private: $(mb "$(private_now)") MB"
}
editor_shown() { [ -n "$(e2e_visible_window '^Tovrin$')" ]; }
hide_editor() {
  local editor
  editor=$(e2e_visible_window '^Tovrin$')
  [ -n "$editor" ] || e2e_fail "no editor to hide"
  xdotool windowactivate --sync "$editor" 2>/dev/null || xdotool windowfocus --sync "$editor"
  xdotool key Escape
  for _ in $(seq 100); do editor_shown || return 0; sleep 0.1; done
  e2e_fail "Escape did not hide the editor"
}

bench_background 1920
e2e_fake "$E2E_HOME/notifications.jsonl" notification_daemon.py "$E2E_HOME/notifications.jsonl"
e2e_settings "$(e2e_after_capture true false false)" '"escCopies": false' '"escSaves": false' \
  '"hotkeys": {"fullscreen": "CmdOrCtrl+Shift+1"}'

# Idle, then a 1080p capture in the editor, then hidden.
e2e_start "$program"
sleep 8 # hotkeys bound, start-up settled
read -r idle_main idle_web idle_network < <(pss_now)
report "idle, no window open" "$idle_main" "$idle_web" "$idle_network"
xdotool key ctrl+shift+1
e2e_wait_window '^Tovrin$' >/dev/null || e2e_fail "the capture did not open the editor"
e2e_wait_for_text "$E2E_HOME/out.txt" "an den Editor gemeldet" || e2e_fail "no shot for the editor"
sleep 5 # the full image drawn, the colour sampler made
read -r main web network < <(pss_now)
report "editor showing a 1080p capture" "$main" "$web" "$network"
hide_editor
sleep 8
read -r main web network < <(pss_now)
report "editor with a 1080p capture hidden" "$main" "$web" "$network" "<= 160 MB"
e2e_stop

# A 16384x8192 PNG of colour bands (opaque RGB, about 400 KB): within the decode limit of
# 512 MiB and far below the file limit.
huge=$E2E_HOME/huge.png
/usr/bin/python3 - "$huge" <<'PY' || e2e_fail "the large PNG was not made"
import struct, sys, zlib
w, h = 16384, 8192
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
colours = [(0xE8, 0x4A, 0x3C), (0x3C, 0x8D, 0xE8), (0xF2, 0xC9, 0x4C), (0x2E, 0xB8, 0x72)]
pack = zlib.compressobj(9)
parts = []
for band in range(8):
    row = b"\0" + bytes(colours[band % 4]) * w
    for _ in range(h // 8):
        parts.append(pack.compress(row))
parts.append(pack.flush())
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
    out.write(chunk(b"IDAT", b"".join(parts)))
    out.write(chunk(b"IEND", b""))
PY
pixels=$((16384 * 8192))
echo "the 16384x8192 PNG: $(($(stat -c %s "$huge") / 1000)) KB (target <= 600 KB)"
# Above idle, per pixel: one 4-byte copy of the image is 4 B/px; what is on screen comes on top.
per_pixel() { awk -v k="$1" -v idle="$2" -v n="$pixels" 'BEGIN { printf "%.1f", (k - idle) * 1024 / n }'; }

e2e_start "$program" "$huge"
peak_main=0 peak_web=0 peak_total=0 opened=
start=$SECONDS
# The peaks while the image opens and is drawn, polled five times a second for 30 s after the
# editor showed (at most 60 s in all).
while [ $((SECONDS - start)) -lt 60 ]; do
  e2e_check_alive
  read -r main web network < <(pss_now)
  [ "$main" -gt "$peak_main" ] && peak_main=$main
  [ "$web" -gt "$peak_web" ] && peak_web=$web
  [ $((main + web + network)) -gt "$peak_total" ] && peak_total=$((main + web + network))
  if [ -z "$opened" ] && editor_shown; then opened=$SECONDS; fi
  [ -n "$opened" ] && [ $((SECONDS - opened)) -ge 30 ] && break
  sleep 0.2
done
[ -n "$opened" ] || e2e_fail "the large PNG did not open in the editor"
huge_target() { echo "<= 4 B/px once above idle plus the screen: about $(mb $(($2 + pixels * 4 / 1024))) MB for the $1"; }
echo "16384x8192 PNG in the editor, main PSS peak: $(mb "$peak_main") MB, $(per_pixel "$peak_main" "$idle_main") B/px above idle (target $(huge_target main "$idle_main"))"
echo "16384x8192 PNG in the editor, web process PSS peak: $(mb "$peak_web") MB, $(per_pixel "$peak_web" "$idle_web") B/px above idle (target $(huge_target "web process" "$idle_web"))"
echo "16384x8192 PNG in the editor, total PSS peak: $(mb "$peak_total") MB"
read -r main web network < <(pss_now)
echo "16384x8192 PNG in the editor 30 s later, main PSS: $(mb "$main") MB, $(per_pixel "$main" "$idle_main") B/px above idle (target $(huge_target main "$idle_main"))"
echo "16384x8192 PNG in the editor 30 s later, web process PSS: $(mb "$web") MB, $(per_pixel "$web" "$idle_web") B/px above idle (target $(huge_target "web process" "$idle_web"))"
echo "16384x8192 PNG in the editor 30 s later, total PSS: $(mb $((main + web + network))) MB"
echo "16384x8192 PNG in the editor 30 s later, total private: $(mb "$(private_now)") MB"
# Annotated: a rectangle drawn and then moved, and a pen stroke, with the pointer over the image
# (the colour sampler reads under it); surfaces the drawing keeps are of the canvas's size.
editor=$(e2e_visible_window '^Tovrin$')
xdotool windowactivate --sync "$editor" 2>/dev/null || xdotool windowfocus --sync "$editor"
bench_canvas "$editor" 16384 8192 1
at() { bench_at "$@"; }
drag() { bench_drag "$editor" "$@" 0.2; sleep 1; }  # <tool key or ""> <from x, y> <to x, y>
for f in 0.2 0.5 0.8; do
  read -r px py <<<"$(at $f 0.5)"
  xdotool mousemove --window "$editor" "$px" "$py"
  sleep 0.3
done
drag r 0.1 0.1 0.3 0.3
drag "" 0.2 0.1 0.5 0.4
drag d 0.5 0.6 0.8 0.8
sleep 3
read -r main web network < <(pss_now)
echo "16384x8192 PNG in the editor, annotated, web process PSS: $(mb "$web") MB, $(per_pixel "$web" "$idle_web") B/px above idle (target $(huge_target "web process" "$idle_web"))"
echo "16384x8192 PNG in the editor, annotated, total private: $(mb "$(private_now)") MB"
# The first Escape drops the stroke's selection; the one that hides comes after.
xdotool key Escape
sleep 0.5
hide_editor
sleep 10
read -r main web network < <(pss_now)
echo "16384x8192 PNG, editor hidden 10 s, web process PSS: $(mb "$web") MB (target: back near idle, $(mb "$idle_web") MB)"
echo "16384x8192 PNG, editor hidden 10 s, main PSS: $(mb "$main") MB (the shot stays current)"
echo "16384x8192 PNG, editor hidden 10 s, total PSS: $(mb $((main + web + network))) MB"
echo "16384x8192 PNG, editor hidden 10 s, total private: $(mb "$(private_now)") MB"
e2e_stop
