#!/usr/bin/env bash
# On a Wayland desktop (tools/wayland-session.sh), the capture roads after a region, each started
# by a later `--action` handed over to the running program, over another program's window:
# - capture-repeat-area before any region says "Noch kein Bereich" and captures nothing; after a
#   dragged region it takes the same rectangle of the screen as the screen is now, exactly, to
#   another client through the clipboard and to a file; on sway also after the display's scale
#   went to 2, from twice as many pixels;
# - capture-active-window goes the window pick's way: on sway a German message, on GNOME the
#   desktop's own dialog, where Escape ends it quietly (KDE's is left out);
# - recognize-text opens the overlay, and a drag over dark text on light ground puts that text on
#   the clipboard for another client and tells it; over an empty area it says so, and the
#   clipboard keeps what it had.
#   region_roads.sh <program> <virtual_pointer or kwin_fake_input>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
wl_capture_run "$2"

# The body of the last notification titled <title>, once there is one.
told() {  # <title>
  e2e_wait_for_count "$notes" "\"summary\": \"$1\"" 1 60 ||
    { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"$1\""; }
  /usr/bin/python3 -c 'import json, sys
bodies = [n["body"] for n in map(json.loads, open(sys.argv[1])) if n["summary"] == sys.argv[2]]
sys.stdout.write(bodies[-1])' "$notes" "$1"
}
saved_count() { find "$shots" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }
failures_told() {  # <count>: so many failures told in all
  [ "$(grep -c '"Aufnahme fehlgeschlagen"' "$notes")" -eq "$1" ] ||
    e2e_fail "not $1 failures told: $(cat "$notes")"
}

# 1. A repeat before any region: told, nothing captured.
wl_watch_shots
e2e_start "$program" --action capture-repeat-area
body=$(told "Noch kein Bereich")
[ "$body" = "Nimm zuerst einen Bereich auf, dann lässt er sich wiederholen." ] ||
  e2e_fail "told: $body"
echo "repeat before any region: ok"

# 2. A dragged region; the desktop's portal took one picture only (GNOME), for the overlay.
area=400x300+300+200
wl_later "$program" capture-area
wl_wait_own_shot 1
wl_expect_shade 300 200
wl_drag 300 200 700 500
wl_pointer 1000 800
convert "$E2E_HOME/screen.png" -crop $area +repage "$E2E_HOME/first.png"
wl_delivered 1 "$E2E_HOME/first.png"
if [ "$TOVRIN_TEST_DESKTOP" = gnome ] && [ "$(wl_own_shots_answered)" -ne 1 ]; then
  e2e_fail "the repeat before any region took a picture"
fi
[ "$(saved_count)" -eq 1 ] || e2e_fail "expected one file in the save folder, found $(saved_count)"
wl_expect_picture 300 200
echo "region: ok"

# 3. The repeat over a screen that shows another picture since: that picture's rectangle.
read -r width height < <(wl_screen_size)
convert -size "${width}x${height}" gradient:'#e0c040-#206040' \
  -fill '#2050d0' -draw 'circle 500,350 620,470' -fill black -draw 'rectangle 320,420 660,440' \
  -depth 8 "$E2E_HOME/second.png" || e2e_fail "could not make the second picture"
wl_change_picture "$E2E_HOME/second.png" $area
convert "$E2E_HOME/screen.png" -crop $area +repage "$E2E_HOME/want.png"
[ "$(compare -metric AE "$E2E_HOME/want.png" "$E2E_HOME/first.png" null: 2>&1)" != 0 ] ||
  e2e_fail "the second picture shows the same rectangle as the first"
wl_later "$program" capture-repeat-area
wl_delivered 2 "$E2E_HOME/want.png"
failures_told 0
echo "repeat to clipboard and file: ok"

if [ "$TOVRIN_TEST_DESKTOP" = sway ]; then
  # 3b. The display's scale is 2 since: the same logical rectangle, from twice as many pixels,
  # exactly as the desktop's own tool sees them now. The session's next test wants scale 1.
  trap 'swaymsg -q output HEADLESS-1 scale 1; e2e_cleanup' EXIT
  grim -o HEADLESS-1 "$E2E_HOME/scale1.png"
  swaymsg -q output HEADLESS-1 scale 2
  wl_pointer 1919 1079
  # Until the picture's window has drawn itself at the new scale: two pictures alike.
  for _ in $(seq 100); do
    grim -o HEADLESS-1 "$E2E_HOME/scaled.png"
    cmp -s "$E2E_HOME/scaled.png" "$E2E_HOME/settling.png" &&
      ! cmp -s "$E2E_HOME/scaled.png" "$E2E_HOME/scale1.png" && break
    mv "$E2E_HOME/scaled.png" "$E2E_HOME/settling.png"
    sleep 0.1
  done
  [ -f "$E2E_HOME/scaled.png" ] || e2e_fail "the screen did not settle at scale 2"
  convert "$E2E_HOME/scaled.png" -crop 800x600+600+400 +repage "$E2E_HOME/want.png"
  wl_later "$program" capture-repeat-area
  wl_delivered 3 "$E2E_HOME/want.png"
  swaymsg -q output HEADLESS-1 scale 1
  wl_pointer 1000 800
  failures_told 0
  echo "repeat at scale 2: ok"
fi

# 4. The active window, as the window pick: on sway told as the failure it is.
active() { wl_later "$program" capture-active-window; }
fullscreen() { wl_later "$program" capture-fullscreen; }
wl_check_window_pick active fullscreen
failed=0
[ "$TOVRIN_TEST_DESKTOP" = sway ] && failed=1
failures_told $failed
saves=$(saved_count)

# 5. Recognition: the overlay, a drag over the text, the text on the clipboard and told.
printf 'Einstellungen speichern\nGröße der Übersicht\n' >"$E2E_HOME/text.txt"
e2e_render_text "$E2E_HOME/text.txt" "$E2E_HOME/text.png"
text_area=$(identify -format '%wx%h+300+200' "$E2E_HOME/text.png")
convert -size "${width}x${height}" xc:'#f4f4f4' "$E2E_HOME/text.png" -geometry +300+200 \
  -composite -depth 8 "$E2E_HOME/third.png" || e2e_fail "could not make the text picture"
wl_change_picture "$E2E_HOME/third.png" "$text_area"
wl_later "$program" recognize-text
# On GNOME the overlay's picture follows the region's, the repeat's, the dialog's and the full
# display's.
wl_wait_own_shot 5
wl_expect_shade 310 210
size=${text_area%%+*}
wl_drag 300 200 $((300 + ${size%x*})) $((200 + ${size#*x}))
want=$(printf 'Einstellungen speichern\nGröße der Übersicht')
body=$(told "Text kopiert")
[ "$body" = "$want" ] || e2e_fail "told: $body"
clip=$(timeout 10 wl-paste -n) || e2e_fail "the clipboard could not be read"
[ "$clip" = "$want" ] || e2e_fail "the clipboard holds: $clip"
echo "recognize text: ok"

# An empty area: told so, and the clipboard keeps the text.
wl_later "$program" recognize-text
wl_wait_own_shot 6
wl_expect_shade 1000 600
wl_drag 1000 500 1300 700
body=$(told "Kein Text erkannt")
[ "$body" = "Im gewählten Bereich wurde kein Text gefunden." ] || e2e_fail "told: $body"
clip=$(timeout 10 wl-paste -n) || e2e_fail "the clipboard could not be read"
[ "$clip" = "$want" ] || e2e_fail "the clipboard holds: $clip"
[ "$(saved_count)" -eq "$saves" ] || e2e_fail "recognition saved a file"
failures_told $failed
echo "recognize an empty area: ok"

e2e_stop
echo "wayland region_roads ($TOVRIN_TEST_DESKTOP): ok"
