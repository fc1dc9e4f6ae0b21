#!/usr/bin/env bash
# The program's footprint and first moments, one line per figure with its target: PSS (from
# /proc/<pid>/smaps_rollup) of the program and the processes it starts (WebKit's web and network
# processes), per process and summed, at idle, after captures, after the editor was shown and
# hidden, with a 16384x8192 image; start-up; hotkey → shade; the editor's copy; recording CPU.
# Every session runs the real program in a private X session against the shared screen fixtures.
#   bench/footprint.sh [build dir]
#   KM_FOOTPRINT_ROWS="memory start" bench/footprint.sh build     (some groups only)
#   KM_FOOTPRINT_HUGE=0 bench/footprint.sh build     (the memory group without the huge image)
#   KM_FOOTPRINT_CAPTURES_SIZE=3840x2160 bench/footprint.sh build     (the captures at 4K)
#   KM_FOOTPRINT_TWO_CPUS=1 bench/footprint.sh build     (the captures' program on CPUs 0 and 1)
# Groups: memory (idle, captures, a burst, editor, huge image), start, overlay, copy, recording;
# floor (not run unless named): an empty web view in a minimal GTK program, what WebKitGTK alone
# costs here, to set beside the idle row.
# bench/editor_memory.sh and bench/startup.sh answer for their rows when they exist.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
mb_target() { [ "$1" -le "$2" ] && echo met || echo MISSED; }

if [ -n "${KM_FOOTPRINT_INNER:-}" ]; then
  source "$here/../tests/e2e/lib.sh"
  e2e_private_home
  source "$here/bench_session.sh"
  size=$(xdpyinfo | awk '/dimensions:/ {print $2}')
  bench_background "${size%x*}" >/dev/null
  notes=$E2E_HOME/notifications.jsonl
  copied() { cat "$notes" 2>/dev/null | grep -c '"Kopiert"'; }
  refused() { cat "$notes" 2>/dev/null | grep -c '"Aufnahme fehlgeschlagen"'; }
  # Closes a window as the window manager's close button does (the editor hides).
  close_window() { xdotool windowactivate --sync "$1" key alt+F4 2>/dev/null; }
  case $KM_FOOTPRINT_INNER in
    captures)
      # Copied and saved: each capture then holds its pixels through the file's write too.
      mkdir -p "$E2E_HOME/shots"
      e2e_fake "$notes" notification_daemon.py "$notes"
      e2e_settings "$(e2e_after_capture false true true)" "\"saveFolder\": \"$E2E_HOME/shots\"" \
        '"hotkeys": {"fullscreen": "CmdOrCtrl+Shift+1"}'
      e2e_start ${KM_FOOTPRINT_TWO_CPUS:+taskset -c 0,1} "$build/tovrin"
      sleep 6
      bench_pss_row "$E2E_PID" "idle, 6 s after start, no window open" 120
      bench_details "$E2E_PID"
      for n in $(seq 10); do
        xdotool key ctrl+shift+1
        for _ in $(seq 100); do [ "$(copied)" -ge "$n" ] && break; sleep 0.1; done
      done
      [ "$(copied)" -ge 10 ] || e2e_fail "10 captures were not all copied"
      sleep 2
      bench_pss_row "$E2E_PID" "after 10 full-screen captures to the clipboard" 130
      bench_details "$E2E_PID"
      read -r before _ <<<"$(bench_pss "$E2E_PID")"
      # 100 presses within about half a second; each one is copied in turn, or refused while
      # too many wait. The 30 s count from the last: on a busy machine that takes a minute.
      t0=$(date +%s)
      xdotool key --delay 5 $(printf 'ctrl+shift+1 %.0s' $(seq 100))
      # The program's PSS is sampled meanwhile: the waiting captures' pixels are its peak.
      peak=0
      for _ in $(seq 3000); do
        [ $(($(copied) + $(refused))) -ge 110 ] && break
        read -r total _ <<<"$(bench_pss "$E2E_PID")"
        [ "$total" -gt "$peak" ] && peak=$total
        sleep 0.1
      done
      echo "burst of 100 presses: $(($(copied) - 10)) copied, $(refused) refused in" \
        "$(($(date +%s) - t0)) s, $(find "$E2E_HOME/shots" -type f | wc -l) files saved in all," \
        "peak PSS $peak MB (before it $before MB)"
      sleep 30
      bench_pss_row "$E2E_PID" "30 s after the burst (before it $before MB)" "$((before + 50))"
      bench_details "$E2E_PID"
      e2e_stop
      ;;
    editor)
      e2e_fake "$notes" notification_daemon.py "$notes"
      e2e_settings "$(e2e_after_capture true false false)" '"hotkeys": {"fullscreen": "CmdOrCtrl+Shift+1"}'
      e2e_start "$build/tovrin"
      sleep 6
      xdotool key ctrl+shift+1
      editor=$(e2e_wait_window '^Tovrin$') || e2e_fail "no editor window"
      sleep 3
      close_window "$editor"
      sleep 5
      [ -z "$(e2e_visible_window '^Tovrin$')" ] || e2e_fail "the editor did not hide"
      bench_pss_row "$E2E_PID" "after the editor was shown with a ${size} capture and hidden" 160
      bench_details "$E2E_PID"
      e2e_stop
      ;;
    huge)
      "$here/big_png.py" "$E2E_HOME/huge.png"
      e2e_settings
      e2e_start "$build/tovrin" "$E2E_HOME/huge.png"
      peak_main=0 peak_web=0
      for _ in $(seq 60); do
        read -r _ main web _ <<<"$(bench_pss "$E2E_PID")"
        [ "$main" -gt "$peak_main" ] && peak_main=$main
        [ "$web" -gt "$peak_web" ] && peak_web=$web
        sleep 0.5
      done
      # 16384 x 8192 at 4 bytes per pixel, once, plus a screen of 4 bytes per pixel.
      limit=$(((16384 * 8192 * 4 + ${size%x*} * ${size#*x} * 4) / 1048576))
      echo "16384x8192 PNG in the editor: peak main $peak_main MB ($(mb_target "$peak_main" "$limit")), web $peak_web MB ($(mb_target "$peak_web" "$limit")) (target ≤ $limit MB each)"
      bench_pss_row "$E2E_PID" "16384x8192 PNG in the editor, 30 s after start" "$((2 * limit))"
      bench_details "$E2E_PID"
      editor=$(e2e_wait_window '^Tovrin$') || e2e_fail "no editor window"
      close_window "$editor"
      sleep 10
      bench_pss_row "$E2E_PID" "16384x8192 PNG, 10 s after the editor was hidden" 160
      bench_details "$E2E_PID"
      e2e_stop
      ;;
    floor)
      "$build/bench/blank_webview" >"$E2E_HOME/floor.txt" 2>&1 &
      E2E_PID=$!
      sleep 6
      bench_pss_row "$E2E_PID" "an empty web view in a minimal GTK program, 6 s after start" 120
      bench_details "$E2E_PID"
      kill "$E2E_PID"
      wait "$E2E_PID" 2>/dev/null
      ;;
    start)
      # exec → the first window (the welcome) seen mapped, polled every 20 ms.
      rm -f "$E2E_SETTINGS"  # a first start
      t0=$(date +%s%N)
      e2e_start "$build/tovrin"
      for _ in $(seq 750); do
        [ -n "$(e2e_visible_window .)" ] && break
        e2e_check_alive
        sleep 0.02
      done
      t1=$(date +%s%N)
      echo "exec → first window mapped (polled): $(((t1 - t0) / 1000000)) ms (target ≤ 600)"
      e2e_stop
      # A flat image whose colour shows in the editor's middle once it is drawn.
      convert -size 1280x720 xc:'#ff00ff' "$E2E_HOME/flat.png"
      e2e_settings
      t0=$(date +%s%N)
      e2e_start "$build/tovrin" "$E2E_HOME/flat.png"
      editor=$(e2e_wait_window '^Tovrin$' 600) || e2e_fail "no editor window"
      t1=$(date +%s%N)
      eval "$(xwininfo -id "$editor" | awk '/Width:/ {print "ww=" $NF} /Height:/ {print "wh=" $NF}')"
      # The stage's middle, right of the tool rail and options.
      for _ in $(seq 300); do
        [ "$(e2e_pixel "$editor" $((156 + ww / 2)) $((wh / 2)))" = FF00FF ] && break
        e2e_check_alive
        sleep 0.02
      done
      t2=$(date +%s%N)
      echo "cold start with an image path → window mapped (polled): $(((t1 - t0) / 1000000)) ms, image drawn $(((t2 - t0) / 1000000)) ms (target ≤ 1000, ≤ 1400 polled)"
      e2e_stop
      ;;
    recording)
      # As bench/recording_bench.sh: screen-like content scrolling on other cores; the program
      # (all its processes) and ffmpeg each record 10 s on cores 0 and 1, their CPU compared.
      screens=$(dirname "$(ls "$here"/../../shared/fixtures/screens/ui1080.png \
        "$here"/../../../shared/fixtures/screens/ui1080.png 2>/dev/null | head -n1)")
      others=2-$(($(nproc) - 1))
      taskset -c "$others" ffplay -loglevel error -an -noborder -left 0 -top 0 -f lavfi \
        -i "movie=$screens/ui1080.png:loop=0,setpts=N/30/TB,scroll=vertical=0.004" &
      E2E_FAKES+=($!)
      mkdir -p "$E2E_HOME/videos"
      e2e_settings "\"saveFolder\": \"$E2E_HOME/videos\"" '"hotkeys": {"recordFullscreen": "CmdOrCtrl+Shift+5"}'
      e2e_fake "$notes" notification_daemon.py "$notes"
      e2e_start taskset -c 0,1 "$build/tovrin"
      bar_open() { e2e_visible_window '^Bildschirmaufnahme$'; }
      for _ in $(seq 30); do
        xdotool key ctrl+shift+5
        for _ in $(seq 10); do [ -n "$(bar_open)" ] && break 2; sleep 0.1; done
      done
      [ -n "$(bar_open)" ] || e2e_fail "the hotkey did not prepare a recording"
      sleep 2
      # CPU seconds of the program and the processes it started.
      cpu() {
        local pid sum=0
        for pid in "$E2E_PID" $(pgrep -P "$E2E_PID"); do
          sum=$((sum + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
        done
        awk -v t="$sum" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }'
      }
      before=$(cpu)
      xdotool key ctrl+shift+5
      sleep 10
      xdotool key ctrl+shift+5
      e2e_wait_for_text "$notes" "Bildschirmaufnahme gesichert" 20 || e2e_fail "the recording was not saved"
      ours=$(awk -v a="$before" -v b="$(cpu)" 'BEGIN { printf "%.2f", b - a }')
      e2e_stop
      preset=$("$build/bench/recording_bench" preset 1920 1080)
      rate=$(awk 'BEGIN { printf "%d", 1920 * 1080 * 30 * 0.15 }')
      /usr/bin/time -f "%U %S" -o "$E2E_HOME/time" taskset -c 0,1 ffmpeg -v error -f x11grab \
        -framerate 30 -video_size 1920x1080 -i "$DISPLAY" -t 10 -fps_mode passthrough \
        -pix_fmt yuv420p -b:v "$rate" -c:v libx264 -preset "$preset" "$E2E_HOME/ffmpeg.mp4"
      theirs=$(awk '{ printf "%.2f", $1 + $2 }' "$E2E_HOME/time")
      echo "recording 1080p30 10 s, CPU of all the program's processes: $ours s, ffmpeg x11grab libx264 $preset: $theirs s, ratio $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }') (target ≤ 0.8)"
      ;;
  esac
  exit 0
fi

rows=" ${KM_FOOTPRINT_ROWS:-memory start overlay copy recording} "
group() { [[ $rows == *" $1 "* ]]; }
session() {  # <size> <inner>
  KM_FOOTPRINT_INNER=$2 "$here/../tools/xsession.sh" --size "$1" -- "$0" "$build" || echo "FAILED: $2 session"
}
echo "footprint of $build/tovrin ($(git -C "$here" rev-parse --short HEAD 2>/dev/null)), load: $(cut -d' ' -f1-3 /proc/loadavg)"
# Memory touched for the first time costs a page fault per page; in some virtual machines that
# is ten times a bare machine's, and the rows with large images move with it.
python3 -c '
import time
n = 100_000_000
old = bytearray(n); new = bytearray(n); new[:] = old
t = time.perf_counter(); fresh = [bytearray(n) for _ in range(3)]; t = time.perf_counter() - t
w = time.perf_counter(); new[:] = old; new[:] = old; new[:] = old; w = time.perf_counter() - w
print(f"this machine: memory touched first {3 * n / t / 1e9:.2f} GB/s, copied warm {3 * n / w / 1e9:.1f} GB/s")'
if group memory; then
  session "${KM_FOOTPRINT_CAPTURES_SIZE:-1920x1080}" captures
  if [ "${KM_FOOTPRINT_HUGE:-1}" = 0 ]; then
    session 1920x1080 editor
  elif [ -x "$here/editor_memory.sh" ]; then
    "$here/editor_memory.sh" "$build"
  else
    session 1920x1080 editor
    session 1920x1080 huge
  fi
fi
if group start; then
  if [ -x "$here/startup.sh" ]; then
    "$here/startup.sh" "$build"
  else
    session 1920x1080 start
  fi
fi
if group overlay; then
  "$here/overlay_latency.sh" "$build" 5 1920x1080x1 3840x2160x1 |
    awk '/^== / {size = $5} /^first run:/ {match($0, /shade [0-9\/]+ ms/); s = substr($0, RSTART, RLENGTH)
           print "hotkey → shaded, first overlay after start, " size ": " s " (target ≤ " (size ~ /^3840/ ? 250 : 150) ")"}
         /hotkey → shade on every monitor/ {sub(/ \(target.*/, ""); print "warm, " size ": " $0 " (target ≤ " (size ~ /^3840/ ? 90 : 50) ")"}'
fi
if group copy; then
  KM_EDITOR_BENCH_SESSIONS=4k "$here/editor_bench.sh" "$build" | grep 'copy of the annotated image' |
    sed 's/(target <= 1000)/(target ≤ 500)/'
fi
if group recording; then
  session 1920x1080 recording
  "$here/recording_bench.sh" 1920x1080 10 0,1 | grep -E '^size|median CPU' |
    sed 's/ratio \(.*\)/ratio \1 (engine only, main process; target ≤ 0.8 for all the program'"'"'s processes)/'
fi
group floor && session 1920x1080 floor
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
