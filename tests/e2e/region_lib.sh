# Helpers of the region tests: their own X session, the overlays, drags and the clipboard.
# For a session of the test's own size: source it first, then region_session, then lib.sh. The
# overlay, drag and clipboard helpers serve a test in the test command's session as well.

# Re-runs the calling script once inside its own X session of the size it needs, whatever
# session the test command runs in.  region_session <WxH> "$0" "$@"
region_session() {
  local size=$1
  shift
  if [ "${E2E_REGION_SESSION:-}" != 1 ]; then
    E2E_REGION_SESSION=1 exec "$(dirname "${BASH_SOURCE[0]}")/../../tools/xsession.sh" \
      --size "$size" -- "$@"
  fi
}

# The 3840x1080 screen split into two 1920x1080 monitors.
region_two_monitors() {
  xrandr --setmonitor L 1920/508x1080/286+0+0 screen >/dev/null
  xrandr --setmonitor R 1920/508x1080/286+1920+0 none >/dev/null
  [ "$(xrandr --listmonitors | head -n1)" = "Monitors: 2" ] || e2e_fail "two monitors not set up"
}

# A patterned root of <WxH>, every crop position showing different pixels; further -draw
# arguments add shapes.  region_root <WxH> [convert args...]
region_root() {
  local size=$1
  shift
  convert -size "$size" gradient:'#204080-#e0c040' -fill white -draw 'rectangle 100,100 700,400' \
    -fill '#c02020' -draw 'circle 2300,300 2400,420' -fill '#20c020' \
    -draw 'rectangle 1800,150 2050,260' "$@" -depth 8 "$E2E_HOME/screen.png" ||
    e2e_fail "could not make the screen image"
  display -window root "$E2E_HOME/screen.png"
}

overlays() { xdotool search --onlyvisible --name '^Auswahl$' 2>/dev/null || true; }
wait_overlays() {  # <count> [polls, default 200]
  for _ in $(seq "${2:-200}"); do
    [ "$(overlays | wc -l)" -eq "$1" ] && return 0
    e2e_check_alive
    sleep 0.05
  done
  return 1
}
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x","y","w"x"h}'
}
clipboard_marker() { xclip -selection clipboard -t image/png -o 2>/dev/null | md5sum; }
open_selection() {  # [hotkey, default ctrl+shift+2] [overlay count, default 2]
  local key=${1:-ctrl+shift+2} count=${2:-2}
  # Pressed until the hotkeys are grabbed (a press before is lost), every 2 s or so: a press
  # while the selection is opening is ignored.
  for _ in $(seq 100); do
    xdotool key "$key"
    wait_overlays "$count" 40 && return 0
  done
  cat "$E2E_HOME/out.txt"
  e2e_fail "$key opened no $count overlays"
}
drag() {  # x0 y0 x1 y1
  xdotool mousemove "$1" "$2" sleep 0.1 mousedown 1 mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )) \
    sleep 0.05 mousemove "$3" "$4" sleep 0.1 mouseup 1
}
wait_clip_change() {  # <old marker>
  for _ in $(seq 200); do
    [ "$(clipboard_marker)" != "$1" ] && return 0
    e2e_check_alive
    sleep 0.05
  done
  return 1
}
# The clipboard's PNG must equal that crop of $E2E_HOME/root.png (taken with import).
expect_crop() {  # <name> <geometry WxH+X+Y>
  xclip -selection clipboard -t image/png -o >"$E2E_HOME/$1.png" ||
    e2e_fail "$1: no image/png on the clipboard"
  convert "$E2E_HOME/root.png" -crop "$2" +repage "$E2E_HOME/$1-want.png"
  local size
  size=$(identify -format '%wx%h' "$E2E_HOME/$1.png")
  [ "$size" = "${2%%+*}" ] || e2e_fail "$1: $size instead of ${2%%+*}"
  ae=$(compare -metric AE "$E2E_HOME/$1.png" "$E2E_HOME/$1-want.png" null: 2>&1)
  [ "$ae" = "0" ] || e2e_fail "$1: $ae pixels differ from the screen"
}
