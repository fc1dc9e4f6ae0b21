#!/usr/bin/env bash
# The editor in the real program: a rectangle drawn with R and a pointer drag, Ctrl+S into the
# save folder, Ctrl+Shift+S through the system dialog (a typed .jpg path writes a JPEG,
# Escape writes nothing), Ctrl+P opens a pin that a double click closes, a PNG dropped from
# another program opens in the editor, and Ctrl+Shift+C puts the annotated image on the
# clipboard and hides the editor.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_saving_home saved
saved=$E2E_SAVE_FOLDER
image=$E2E_HOME/white.png
convert -size 400x300 xc:'#ffffff' "$image"

wait_count() { # window colour minimum
  e2e_wait_colour "$@" || e2e_fail "window shows $E2E_COLOUR_COUNT pixels of $2, wanted $3"
}
# The visible window of the program with exactly this size (the pin has no title to search by).
window_sized() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$E2E_PID" --name '' 2>/dev/null); do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: $1\$" && { echo "$w"; return; }
  done
}
files_in() { find "$1" -maxdepth 1 -type f | sort; }
# A rectangle drawn with R on the editor's image of w × h shown at 100 %, centred in the stage
# right of rail and options: a press at (x, y) of the image, five moves by (dx, dy), the release;
# then its red pixels are awaited.
draw_rect() { # width height x y dx dy least-red-pixels
  local canvas_x canvas_y step
  eval "$(xdotool getwindowgeometry --shell "$editor")"
  canvas_x=$((312 + (WIDTH - 312 - $1) / 2))
  canvas_y=$((48 + (HEIGHT - 48 - 32 - $2) / 2))
  xdotool key r
  xdotool mousemove --window "$editor" $((canvas_x + $3)) $((canvas_y + $4)) mousedown 1
  for step in 1 2 3 4 5; do
    xdotool mousemove --window "$editor" $((canvas_x + $3 + step * $5)) $((canvas_y + $4 + step * $6))
    sleep 0.02
  done
  xdotool mouseup 1
  wait_count "$editor" '#e5383b' "$7"
}

e2e_start "$program" "$image"
editor=$(e2e_wait_window '^Tovrin$')
[ -n "$editor" ] || { cat "$E2E_HOME/out.txt"; e2e_fail "the editor did not open"; }
wait_count "$editor" '#ffffff' 110000
xdotool windowactivate --sync "$editor" 2>/dev/null || xdotool windowfocus --sync "$editor"

draw_rect 400 300 100 80 40 25 500

# Ctrl+S: one "Tovrin … .png" in the save folder.
xdotool key ctrl+s
for _ in $(seq 100); do [ -n "$(files_in "$saved")" ] && break; sleep 0.1; done
saved_png=$(files_in "$saved")
[ "$(echo "$saved_png" | wc -l)" -eq 1 ] || e2e_fail "Ctrl+S wrote: $saved_png"
case "$(basename "$saved_png")" in Tovrin*.png) ;; *) e2e_fail "saved as $saved_png" ;; esac
[ "$(identify -format '%m %wx%h' "$saved_png")" = "PNG 400x300" ] || e2e_fail "saved file is no 400x300 PNG"

# Ctrl+Shift+S, a typed path ending in .jpg, Enter: a JPEG there.
chosen=$E2E_HOME/unter-name.jpg
xdotool key ctrl+shift+s
dialog=$(e2e_wait_window 'Bild sichern unter')
[ -n "$dialog" ] || e2e_fail "the save dialog did not open"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 5 "$chosen"
xdotool key Return
for _ in $(seq 100); do [ -s "$chosen" ] && break; sleep 0.1; done
[ "$(identify -format '%m %wx%h' "$chosen" 2>/dev/null)" = "JPEG 400x300" ] ||
  e2e_fail "save-as wrote no 400x300 JPEG at $chosen"

# Again, and Escape: nothing more is written.
before=$(find "$E2E_HOME" -type f -newer "$chosen" | wc -l)
xdotool windowactivate --sync "$editor" 2>/dev/null || true
xdotool key ctrl+shift+s
dialog=$(e2e_wait_window 'Bild sichern unter')
[ -n "$dialog" ] || e2e_fail "the save dialog did not open again"
sleep 0.3
xdotool key Escape
for _ in $(seq 50); do [ -z "$(e2e_visible_window 'Bild sichern unter')" ] && break; sleep 0.1; done
sleep 0.5
[ "$(files_in "$saved" | wc -l)" -eq 1 ] || e2e_fail "the cancelled dialog saved a file"
[ ! -e "$E2E_HOME/Tovrin.png" ] || e2e_fail "the cancelled dialog wrote Tovrin.png"

# Ctrl+P: a pin window; a still double click closes it and its shot is released.
xdotool windowactivate --sync "$editor" 2>/dev/null || true
xdotool key ctrl+p
pin=
for _ in $(seq 150); do
  pin=$(window_sized 400x300)
  [ -n "$pin" ] && break
  sleep 0.1
done
[ -n "$pin" ] || e2e_fail "Ctrl+P opened no pin window"
wait_count "$pin" '#ffffff' 20000
eval "$(xdotool getwindowgeometry --shell "$pin")"
xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT / 2))" click --repeat 2 --delay 120 1
for _ in $(seq 100); do [ -z "$(window_sized 400x300)" ] && break; sleep 0.1; done
[ -z "$(window_sized 400x300)" ] || e2e_fail "the double click did not close the pin"

# A PNG dragged from another program and dropped on the editor opens there, no navigation.
green=$E2E_HOME/green.png
convert -size 300x200 xc:'#00ff00' "$green"
e2e_fake "$E2E_HOME/drag-ready" drag_source.py "$green" "$E2E_HOME/drag-ready"
source_window=$(xdotool search --sync --name '^drag-source$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$source_window")"
sx=$((X + 60)) sy=$((Y + 60))
eval "$(xdotool getwindowgeometry --shell "$editor")"
tx=$((X + WIDTH / 2 + 100)) ty=$((Y + HEIGHT / 2))
xdotool mousemove "$sx" "$sy" mousedown 1
for step in $(seq 1 20); do
  xdotool mousemove $((sx + (tx - sx) * step / 20)) $((sy + (ty - sy) * step / 20))
  sleep 0.03
done
sleep 0.3
xdotool mousemove $((tx + 2)) $((ty + 2))
sleep 0.3
xdotool mouseup 1
wait_count "$editor" '#00ff00' 55000
grep -q "navigation of editor" "$E2E_LOG" && e2e_fail "the drop navigated the editor"

# Last: draw on the dropped image, Ctrl+Shift+C: the editor hides, the clipboard holds a PNG
# of the image's size with the rectangle in it. The rectangle covers a corner only, so the page
# sends the boxes it changed and the back end writes them over its own copy of the image.
xdotool windowactivate --sync "$editor" 2>/dev/null || true
draw_rect 300 200 50 50 10 8 300
xdotool key ctrl+shift+c
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
for _ in $(seq 100); do mapped "$editor" || break; sleep 0.1; done
mapped "$editor" && e2e_fail "Ctrl+Shift+C did not hide the editor"
xclip -selection clipboard -t image/png -o >"$E2E_HOME/clip.png" 2>/dev/null ||
  e2e_fail "no image/png on the clipboard"
[ "$(identify -format '%wx%h' "$E2E_HOME/clip.png")" = "300x200" ] || e2e_fail "clipboard image size"
red=$(e2e_colour_count "$E2E_HOME/clip.png" '#e5383b' 10%)
[ "$red" -ge 300 ] || e2e_fail "the clipboard image shows $red rectangle pixels"
# Away from the rectangle, the image's own pixels exactly, right up to where the page's begin.
for region in 300x80+0+120 120x200+180+0; do
  colours=$(convert "$E2E_HOME/clip.png" -crop "$region" +repage -depth 8 -unique-colors txt:- |
    awk 'NR > 1 {print $3}' | tr '\n' ' ')
  [ "$colours" = "#00FF00 " ] || e2e_fail "the clipboard image shows $colours in $region"
done
e2e_stop
# Informational records reach the file when the log is flushed, at the latest on quit.
grep -qE "pin-[0-9]+ closed, shot [0-9]+ released" "$E2E_LOG" || e2e_fail "the pin's shot release is not logged"
echo "editor_flows: ok"
