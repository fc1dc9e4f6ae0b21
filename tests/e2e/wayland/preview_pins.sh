#!/usr/bin/env bash
# On a Wayland desktop (tools/wayland-session.sh), over another program's fullscreen window: a
# region capture opens the floating preview 20 px in from the display's bottom-right corner,
# showing the capture, and its close button takes it away; "Bearbeiten" opens the editor,
# whose Ctrl+P pins the image. The pin shows the image's pixels, follows a drag and closes with
# Escape. On sway and KDE both lie on a layer above every window; GNOME keeps its windows'
# places and stacking to itself: there the preview and the pin open where it puts them. On KDE
# only the preview is driven.
#   preview_pins.sh <program> <virtual_pointer or kwin_fake_input program>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
wl_capture_run "$2"
e2e_settings "$(e2e_after_capture true false false)" '"areaOpens": "thumbnail"' \
  '"thumbnailClosing": "manual"'
read -r width height < <(wl_screen_size)
white="255 255 255"

# A 400 x 200 region inside the picture's white field; the preview is 260 x (260 / 2 + 40).
# The first starts the program, later ones are handed over to it.
capture() {  # <n-th capture>
  if [ "$1" = 1 ]; then
    e2e_start "$program" --action capture-area
  else
    timeout 60 "$program" --action capture-area >"$E2E_HOME/later.txt" 2>&1 ||
      e2e_fail "the later start failed: $(cat "$E2E_HOME/later.txt")"
  fi
  wl_wait_own_shot "$1"
  wl_expect_shade 150 120
  wl_drag 200 150 600 350
}
px=$((width - 20 - 260))
py=$((height - 20 - 170))

# 1. The preview at its place, over the fullscreen window, showing the capture.
wl_watch_shots
capture 1
if [ "$TOVRIN_TEST_DESKTOP" != gnome ]; then
  # The image area (inside the 1 px border, above the 40 px bar) is the white capture, the bar
  # is the panel's, and just outside the panel the picture shows.
  wl_shows $((px + 130)) $((py + 65)) "$white" ||
    e2e_fail "no preview's image at $((px + 130)),$((py + 65)): $WL_SEEN"
  for spot in "$((px + 2)) $((py + 64))" "$((px + 257)) $((py + 64))" "$((px + 130)) $((py + 2))" \
    "$((px + 130)) $((py + 128))"; do
    [ "$(wl_rgb "$E2E_HOME/shown.png" $spot)" = "#FFFFFF" ] || e2e_fail "the preview's image does not fill it at $spot"
  done
  bar=$(wl_rgb "$E2E_HOME/shown.png" $((px + 200)) $((py + 150)))
  wl_close_to "$bar" "$(wl_picture_at $((px + 200)) $((py + 150)))" &&
    e2e_fail "no preview's bar at $((px + 200)),$((py + 150))"
  for spot in "$((px - 2)) $((py + 80))" "$((px + 130)) $((py - 2))" \
    "$((px + 262)) $((py + 80))" "$((px + 130)) $((py + 172))"; do
    wl_close_to "$(wl_rgb "$E2E_HOME/shown.png" $spot)" "$(wl_picture_at $spot)" ||
      e2e_fail "the preview reaches past its place at $spot"
  done
  echo "preview at $px,$py above the fullscreen window: ok"
else
  # GNOME places it where it likes; it shows above the fullscreen window all the same.
  wl_box_shows 260x170 || e2e_fail "no 260 x 170 preview on the screen: $WL_BOX_SEEN"
  read -r px py <<<"$WL_BOX"
  [ "$(wl_rgb "$E2E_HOME/shown.png" $((px + 130)) $((py + 65)))" = "#FFFFFF" ] ||
    e2e_fail "the preview at $px,$py does not show the capture"
  echo "preview at $px,$py (placed by the desktop) above the fullscreen window: ok"
fi
# The close button at the bar's right end.
wl_click $((px + 239)) $((py + 150))
wl_expect_picture $((px + 200)) $((py + 150))
echo "preview closed: ok"

if [ "$TOVRIN_TEST_DESKTOP" = kde ]; then
  # KWin's virtual session gives the editor no road the test can drive yet (the pin's part).
  e2e_stop
  echo "wayland preview_pins ($TOVRIN_TEST_DESKTOP, the preview only): ok"
  exit 0
fi

# 2. "Bearbeiten" opens the editor, whose Ctrl+P pins the image. A window of the program opens
# behind a fullscreen one on sway: the picture leaves fullscreen meanwhile.
capture 2
wl_shows $((px + 130)) $((py + 65)) "$white" || e2e_fail "no second preview: $WL_SEEN"
wl_fullscreen disable
wl_click $((px + 86)) $((py + 150))
wl_expect_own_window Tovrin
if [ "$TOVRIN_TEST_DESKTOP" != sway ]; then
  # GNOME gives the new editor the keyboard; the pin it places where it likes, above the
  # editor: found as what changes on the screen.
  wl_pointer 1900 1070  # a tooltip under the pointer would change the screen too
  wl_reference "$E2E_HOME/editor.png"
  wl_chord ctrl p
  wl_box_shows 400x200 "$E2E_HOME/editor.png" white || e2e_fail "no 400 x 200 pin: $WL_BOX_SEEN"
  read -r qx qy <<<"$WL_BOX"
  [ "$(wl_rgb "$E2E_HOME/shown.png" $((qx + 200)) $((qy + 100)))" = "#FFFFFF" ] ||
    e2e_fail "the pin at $qx,$qy does not show the image"
  echo "pin at $qx,$qy (placed by the desktop): ok"
  # The desktop moves it with the pointer, from where the pointer was when the page asked it
  # to (the press goes to the page first): the pointer moves on until the pin follows.
  pin_at() { wl_box_shows 400x200 "$E2E_HOME/editor.png" white || e2e_fail "the pin is gone: $WL_BOX_SEEN"; }
  wl_pointer $((qx + 200)) $((qy + 100))
  wl_press
  for step in $(seq 30); do
    wl_pointer $((qx + 200 + step * 4)) $((qy + 100 + step * 2))
    pin_at
    [ "$WL_BOX" != "$qx $qy" ] && break
  done
  [ "$WL_BOX" != "$qx $qy" ] || e2e_fail "the pin at $qx,$qy does not follow the pointer"
  wl_pointer $((qx + 500)) $((qy + 250))
  wl_release
  wl_pointer 1900 1070
  # Moved by 300, 150 less the steps it took to begin.
  moved() {
    pin_at
    read -r rx ry <<<"$WL_BOX"
    [ $((rx - qx)) -ge 180 ] && [ $((rx - qx)) -le 300 ] && [ $((ry - qy)) -ge 90 ] && [ $((ry - qy)) -le 150 ] &&
      [ $((2 * (ry - qy) - (rx - qx))) -ge -2 ] && [ $((2 * (ry - qy) - (rx - qx))) -le 2 ]
  }
  for _ in $(seq 50); do moved && break; sleep 0.1; done
  moved || e2e_fail "the pin at $qx,$qy went to $WL_BOX, not about 300, 150 further"
  echo "pin dragged: ok"
  wl_key Escape
  wl_box_shows none "$E2E_HOME/editor.png" || e2e_fail "Escape left the pin: $WL_BOX_SEEN"
  echo "pin closed with Escape: ok"
  e2e_stop
  echo "wayland preview_pins ($TOVRIN_TEST_DESKTOP): ok"
  exit 0
fi
# Clicked into (its empty stage below the image), it has the keyboard.
wl_click 1400 800
wl_chord ctrl p
# The editor closed, the picture fullscreen again: the pin, 400 x 200 centred on the display
# (there is no pointer position to centre it on), stays above it.
wl_close_editor
wl_fullscreen enable
pin_shows() {  # <x> <y> of its top-left corner
  local spot
  wl_shows $(($1 + 200)) $(($2 + 100)) "$white" || e2e_fail "no pin at $1,$2: $WL_SEEN"
  for spot in "$(($1 + 1)) $(($2 + 100))" "$(($1 + 398)) $(($2 + 100))" \
    "$(($1 + 200)) $(($2 + 1))" "$(($1 + 200)) $(($2 + 198))"; do
    [ "$(wl_rgb "$E2E_HOME/shown.png" $spot)" = "#FFFFFF" ] || e2e_fail "the pin is no 400 x 200 at $1,$2"
  done
  for spot in "$(($1 - 2)) $(($2 + 100))" "$(($1 + 402)) $(($2 + 100))" \
    "$(($1 + 200)) $(($2 - 2))" "$(($1 + 200)) $(($2 + 202))"; do
    wl_close_to "$(wl_rgb "$E2E_HOME/shown.png" $spot)" "$(wl_picture_at $spot)" ||
      e2e_fail "the pin reaches past $1,$2 at $spot"
  done
}
pin_shows 760 440
echo "pin above the fullscreen window: ok"

# 3. Dragged by 500, 300 it follows the pointer; Escape, once it has the keyboard, closes it.
# Once it follows the first step (the drag is asked for by the page after the press), the rest.
wl_pointer 960 540
wl_press
wl_pointer 1060 600
wl_shows 1140 680 "$white" || e2e_fail "the pin does not follow the pointer: $WL_SEEN"
wl_pointer 1260 720
wl_pointer 1460 840
wl_release
wl_pointer 1000 1000  # the cursor is drawn into the screen's pixels
pin_shows 1260 740
echo "pin dragged: ok"
wl_key Escape
wl_expect_picture 1460 840
echo "pin closed with Escape: ok"

e2e_stop
echo "wayland preview_pins ($TOVRIN_TEST_DESKTOP): ok"
