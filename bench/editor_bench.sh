#!/usr/bin/env bash
# The editor in the real program and web view, driven through XTest, its repaints timed through
# DAMAGE (build/bench/editor_frame_probe): per session a screen-like fixture is the root
# background, a full-screen capture (Ctrl+Shift+1, editor on) opens it, the 18 marks of the
# renderer benchmark are drawn with the tools, then a rectangle over 80 % of the image is
# dragged and resized, a pen stroke grows, and Ctrl+Shift+C copies.
#   bench/editor_bench.sh [build dir]
#   KM_EDITOR_BENCH_SESSIONS="4k 4k2x" bench/editor_bench.sh build   (some sessions only)
# Sessions: 3840x2160 at scale 1 and 2 (GDK_SCALE=2), 1920x1080 at scale 1; then the mark
# shadows against plain shadowBlur (build/bench/webview_bench shadow). Prints one line per figure
# with its target, and the load before and after. The pen stroke gets one point per pointer move
# the page sees (at most one per frame), so a slow frame rate leaves it below 3,000 points.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)

if [ "${KM_EDITOR_BENCH_INNER:-}" = 1 ]; then
  source "$here/../tests/e2e/lib.sh"
  e2e_private_home
  source "$here/bench_session.sh"
  probe=$build/bench/editor_frame_probe
  scale=${GDK_SCALE:-1}
  size=$(xdpyinfo | awk '/dimensions:/ {print $2}')
  screen_w=${size%x*} screen_h=${size#*x}
  tag="${size}, scale $scale"
  for screens in "$here/../../shared/fixtures/screens" "$here/../../../shared/fixtures/screens"; do
    [ -d "$screens" ] && break
  done
  fixture=$screens/ui1080.png
  [ "$screen_w" -gt 1920 ] && fixture=$screens/ui4k.png
  [ "$screen_w" -gt 1920 ] && [ "$scale" = 2 ] && fixture=$screens/ui4k2x.png
  display -window root -resize "$size!" "$fixture"
  cat >"$E2E_SETTINGS" <<JSON
{"welcomeShown": true, "afterCapture": {"show": true, "copy": false, "save": false},
 "hotkeys": {"fullscreen": "CmdOrCtrl+Shift+1"}}
JSON
  e2e_fake "$E2E_HOME/notifications.jsonl" notification_daemon.py "$E2E_HOME/notifications.jsonl"
  # KM_EDITOR_BENCH_PROGRAM names another build of the program, e.g. one to compare with.
  e2e_start "${KM_EDITOR_BENCH_PROGRAM:-$build/tovrin}"
  out=$E2E_HOME/out.txt
  marker="an den Editor gemeldet"
  sleep 8 # hotkeys bound

  # Shots are told apart by a block of colour in the screen's top-left corner, which no window
  # covers and the canvas shows at fit zoom. The editor's first look at a shot is a reduced
  # JPEG, whose flat colours may be a level or two off: a tolerance of 8 still tells magenta
  # from cyan.
  for colour in magenta cyan; do
    convert "$fixture" -resize "$size!" -fill "$colour" -draw 'rectangle 0,0 399,299' \
      "$E2E_HOME/$colour.png"
  done
  rgb() { [ "$1" = magenta ] && echo 0xff00ff || echo 0x00ffff; }
  # The first capture opens the editor.
  "$probe" shot --window 0 --keys ctrl+shift+1 --log "$out" --marker "$marker" \
    --min-area 100000 --label "first open, $tag (first large repaint)" || { cat "$out"; exit 1; }
  editor=$(e2e_wait_window '^Tovrin$')
  [ -n "$editor" ] || e2e_fail "no editor window"
  sleep 2
  eval "$(xwininfo -id "$editor" | awk '/Absolute upper-left X/ {print "wx=" $NF}
    /Absolute upper-left Y/ {print "wy=" $NF}')"
  bench_canvas "$editor" "$screen_w" "$screen_h" "$scale"
  at() { bench_at "$@"; }
  # A drag from one image fraction to another with the tool of the key, window-relative.
  drag() { bench_drag "$editor" "$@" 0.02; sleep 0.1; }
  click() { xdotool key "$1" mousemove --window "$editor" $(at "$2" "$3") click 1; sleep 0.1; }
  # The block's middle on the screen.
  read -r bx by <<<"$(at "$(awk -v w="$screen_w" 'BEGIN { print 200 / w }')" \
    "$(awk -v h="$screen_h" 'BEGIN { print 150 / h }')")"
  colour=cyan
  for run in 1 2 3; do
    colour=$([ $colour = cyan ] && echo magenta || echo cyan)
    display -window root "$E2E_HOME/$colour.png"
    sleep 1
    "$probe" shot --window "$editor" --keys ctrl+shift+1 --log "$out" --marker "$marker" \
      --min-area 100000 --pixel "$((wx + bx)),$((wy + by))" --rgb "$(rgb $colour)" \
      --tolerance 8 --label "warm editor, $tag, run $run (target <= 300)" || exit 1
    sleep 2
  done
  xdotool windowactivate --sync "$editor" 2>/dev/null || xdotool windowfocus --sync "$editor"
  # The 18 marks of the renderer benchmark, in its places, with the tools' default options.
  for i in 0 1 2 3; do drag a "0.$((1 + i * 2))" 0.1 "0.$((2 + i * 2))" 0.25; done
  for i in 0 1 2; do
    x=$(awk -v i=$i 'BEGIN { print 0.1 + i * 0.25 }')
    drag r "$x" 0.35 "$(awk -v x="$x" 'BEGIN { print x + 0.15 }')" 0.47
  done
  drag o 0.8 0.35 0.9 0.45
  for i in 0 1 2; do
    click t "$(awk -v i=$i 'BEGIN { print 0.1 + i * 0.3 }')" 0.55
    xdotool type --delay 5 "Beschriftung $i"
    xdotool key super+Return
    sleep 0.1
  done
  for i in 0 1 2 3; do click c "$(awk -v i=$i 'BEGIN { print 0.15 + i * 0.2 }')" 0.7; done
  drag l 0.1 0.8 0.6 0.85
  drag h 0.65 0.78 0.9 0.82
  drag d 0.1 0.92 0.5 0.94
  # The rectangle over 80 % of the image, topmost; a press on its edge moves it, one on its
  # corner handle resizes it.
  drag r 0.05 0.05 0.95 0.95
  xdotool mousemove --window "$editor" 0 0
  sleep 1
  # KM_EDITOR_BENCH_SHOTS=<folder> keeps a screenshot of the marks drawn, to check the set-up.
  [ -n "${KM_EDITOR_BENCH_SHOTS:-}" ] && import -window root "$KM_EDITOR_BENCH_SHOTS/marks-${size}-${scale}.png"
  read -r top_x top_y <<<"$(at 0.5 0.05)"
  read -r corner_x corner_y <<<"$(at 0.95 0.95)"
  r=$((cw / 12))
  "$probe" drag --window "$editor" --steps 240 \
    --path "$((wx + top_x)),$((wy + top_y)):$((wx + top_x + r)),$((wy + top_y + r)):$((wx + top_x - r)),$((wy + top_y + r)):$((wx + top_x)),$((wy + top_y))" \
    --label "drag 80 % rectangle over 18 marks, $tag" || exit 1
  "$probe" drag --window "$editor" --steps 240 \
    --path "$((wx + corner_x)),$((wy + corner_y)):$((wx + corner_x - r)),$((wy + corner_y - r)):$((wx + corner_x)),$((wy + corner_y))" \
    --label "resize 80 % rectangle over 18 marks, $tag" || exit 1
  if [ "$scale" = 1 ]; then
    xdotool key d
    read -r sx sy <<<"$(at 0.05 0.2)"
    "$probe" stroke --window "$editor" --points 3000 --step-ms 12 \
      --box "$((wx + sx)),$((wy + sy)):$((cw * 9 / 10)),$((ch * 6 / 10))" \
      --label "pen stroke of up to 3,000 points, $tag" || exit 1
  fi
  sleep 1
  "$probe" copy --keys ctrl+shift+c --label "copy of the annotated image, $tag" || exit 1
  # KM_EDITOR_BENCH_LOG=<prefix> keeps the program's output (with TOVRIN_WEB_CONSOLE=1, the page's).
  [ -n "${KM_EDITOR_BENCH_LOG:-}" ] && cp "$out" "$KM_EDITOR_BENCH_LOG-${size}-${scale}.txt"
  e2e_stop
  # Cold: a fresh start whose first capture opens the editor where it opened before.
  colour=$([ $colour = cyan ] && echo magenta || echo cyan)
  display -window root "$E2E_HOME/$colour.png"
  e2e_start "${KM_EDITOR_BENCH_PROGRAM:-$build/tovrin}"
  sleep 8
  "$probe" shot --window 0 --keys ctrl+shift+1 --log "$out" --marker "$marker" \
    --min-area 100000 --pixel "$((wx + bx)),$((wy + by))" --rgb "$(rgb $colour)" \
    --tolerance 8 --label "cold open, $tag (printed only)" || exit 1
  e2e_stop
  exit 0
fi

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
# KM_EDITOR_BENCH_SESSIONS picks sessions (default all): 4k, 4k2x, 1080p, shadow.
sessions=" ${KM_EDITOR_BENCH_SESSIONS:-4k 4k2x 1080p shadow} "
session() {
  [[ $sessions == *" $1 "* ]] || return 0
  shift
  KM_EDITOR_BENCH_INNER=1 "$@" "$0" "$build" || exit 1
}
session 4k "$here/../tools/xsession.sh" --size 3840x2160 --
session 4k2x env GDK_SCALE=2 "$here/../tools/xsession.sh" --size 3840x2160 --
session 1080p "$here/../tools/xsession.sh" --size 1920x1080 --
# The shadows' difference from plain shadowBlur, in the same web view.
if [[ $sessions == *" shadow "* ]]; then
  "$here/../tools/xsession.sh" -- "$build/bench/webview_bench" shadow 2>&1 | grep -v '^\[' || exit 1
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
