#!/usr/bin/env bash
# A custom colour in the real program: with the arrow tool, the options panel's colour field
# opens the system's colour chooser; a colour picked there (its first, light blue, with the
# keyboard), then R and a pointer drag draw a rectangle in that colour. The colour
# field keeps the focus after the chooser closes; the editor's keys must act all the same.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_private_home
e2e_settings
image=$E2E_HOME/grey.png
convert -size 400x300 xc:'#808080' "$image"
# The first colour of the chooser's palette.
chosen='#99c1f1'

e2e_start "$program" "$image"
editor=$(e2e_wait_window '^Tovrin$')
[ -n "$editor" ] || { cat "$E2E_HOME/out.txt"; e2e_fail "the editor did not open"; }
e2e_wait_colour "$editor" '#808080' 110000 || e2e_fail "the editor does not show the image"
xdotool windowactivate --sync "$editor" 2>/dev/null || xdotool windowfocus --sync "$editor"

# The colour field is the palette's ninth circle, six places right of the third (#fcbf49).
xdotool key a
sleep 0.5
import -window "$editor" "$E2E_HOME/editor.png"
read -r w h x y < <(convert "$E2E_HOME/editor.png" -crop 312x2000+0+0 +repage \
  -fill black +opaque '#fcbf49' -fill white -opaque '#fcbf49' -trim -format '%w %h %X %Y' info:)
[ "${w:-0}" -ge 10 ] && [ "${w:-0}" -le 24 ] || e2e_fail "no palette in the options panel"
xdotool mousemove --window "$editor" $((x + w / 2 + 6 * 24)) $((y + h / 2)) click 1
chooser=$(e2e_wait_window '^Select Colou?r$|^Farbe wählen$' 100)
[ -n "$chooser" ] || e2e_fail "the colour field opened no chooser"
sleep 0.5
# The first Return selects the focused first colour, the second takes it and closes the chooser.
xdotool windowactivate --sync "$chooser" 2>/dev/null || true
xdotool key Return
sleep 0.3
xdotool key Return
for _ in $(seq 50); do [ -z "$(e2e_visible_window '^Select Colou?r$|^Farbe wählen$')" ] && break; sleep 0.1; done
[ -z "$(e2e_visible_window '^Select Colou?r$|^Farbe wählen$')" ] || e2e_fail "the chooser stayed open"
xdotool windowactivate --sync "$editor" 2>/dev/null || true

# R, then a drag from (100, 80) to (300, 230) of the image, shown at 100 %.
eval "$(xdotool getwindowgeometry --shell "$editor")"
canvas_x=$((312 + (WIDTH - 312 - 400) / 2))
canvas_y=$((48 + (HEIGHT - 48 - 32 - 300) / 2))
xdotool key r
xdotool mousemove --window "$editor" $((canvas_x + 100)) $((canvas_y + 80)) mousedown 1
for step in 1 2 3 4 5; do
  xdotool mousemove --window "$editor" $((canvas_x + 100 + step * 40)) $((canvas_y + 80 + step * 30))
  sleep 0.02
done
xdotool mouseup 1

# The rectangle's top and left edges, where an arrow along the diagonal never runs, show the
# chosen colour.
edge_pixels() { # x y w h
  convert "$E2E_HOME/shot.png" -crop "$3x$4+$((canvas_x + $1))+$((canvas_y + $2))" +repage \
    "$E2E_HOME/edge.png"
  e2e_colour_count "$E2E_HOME/edge.png" "$chosen" 4%
}
top=0 left=0
for _ in $(seq 50); do
  import -window "$editor" "$E2E_HOME/shot.png" 2>/dev/null
  top=$(edge_pixels 150 76 100 9) left=$(edge_pixels 96 120 9 80)
  [ "$top" -ge 200 ] && [ "$left" -ge 160 ] && break
  sleep 0.1
done
[ "$top" -ge 200 ] && [ "$left" -ge 160 ] ||
  e2e_fail "no rectangle in $chosen: $top pixels on its top edge, $left on its left edge"
e2e_stop
echo "editor_custom_colour: ok"
