#!/usr/bin/env bash
# On a Wayland desktop (tools/wayland-session.sh), the program started by `--action capture-area`
# over another program's window: its overlay covers the display with the frozen screen under the
# shade, the loupe's label follows the pointer and the size badge shows while dragging; a drag
# delivers exactly that crop of the screen as the desktop's own tools see it, to another client
# through the clipboard and to a file. A later `--action capture-area` is handed over; Escape
# cancels it, with no click before, and leaves clipboard and folder as they were. A window pick
# says in German that this desktop keeps its windows to itself on sway; on GNOME it goes through
# the desktop's own dialog, where Escape ends it quietly.
#   region_capture.sh <program> <virtual_pointer>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
e2e_private_home
wl_show_picture
wl_input_start "$2"
# The cursor, drawn into the screen's pixels, rests away from every spot looked at.
wl_pointer 1000 800

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
shots=$E2E_HOME/shots
e2e_settings "\"saveFolder\": \"$shots\"" "$(e2e_after_capture false true true)"

shows_shade() {  # <x> <y>
  local want
  want=$(wl_shaded "$(wl_rgb "$E2E_HOME/screen.png" "$1" "$2")")
  wl_shows "$1" "$2" "$want" || e2e_fail "the screen shows $WL_SEEN at $1,$2, not the shade ($want)"
}
shows_picture() {  # <x> <y>
  wl_shows "$1" "$2" "$(wl_picture_at "$1" "$2")" ||
    e2e_fail "the screen shows $WL_SEEN at $1,$2, not the picture"
}

# 1. The overlay's look: the shaded frozen screen, the loupe's label under the pointer (pills
# are #08090a inside their border), and the size badge while a button is held.
wl_watch_shots
e2e_start "$program" --action capture-area
wl_wait_own_shot 1
for spot in "300 200" "1500 900"; do shows_shade $spot; done
onyx="8 9 10"
label_at() { echo "$(($1 + 24 + 62)) $(($2 + 24 + 124 + 6 + 2))"; }  # <pointer x> <y>
for x in $(seq 500 20 600); do wl_pointer "$x" 300; done
wl_shows $(label_at 600 300) "$onyx" || e2e_fail "no loupe label at $(label_at 600 300): $WL_SEEN"
cp "$E2E_HOME/shown.png" "$E2E_HOME/overlay-look.png"
echo "overlay look: ok"

# 2. A drag: its 400 x 300 crop, to another client and to a file.
wl_pointer 300 200
wl_press
wl_pointer 500 350
wl_shows $((300 + 10)) $((200 - 26 + 2)) "$onyx" || e2e_fail "no size badge over the shade: $WL_SEEN"
wl_pointer 700 500
wl_release
e2e_wait_for_text "$notes" '"Gespeichert"' 30 || e2e_fail "no \"Gespeichert\": $(cat "$notes")"
convert "$E2E_HOME/screen.png" -crop 400x300+300+200 +repage "$E2E_HOME/want.png"
e2e_wait_for_text "$notes" '"Kopiert"' 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Kopiert\""; }
wl_paste_png "$E2E_HOME/clip.png"
wl_same_pixels "$E2E_HOME/clip.png" "$E2E_HOME/want.png"
mapfile -t saved < <(find "$shots" -mindepth 1 -maxdepth 1)
[ "${#saved[@]}" -eq 1 ] || e2e_fail "expected one file in the save folder, found ${#saved[@]}"
wl_same_pixels "${saved[0]}" "$E2E_HOME/want.png"
shows_picture 300 200
echo "drag to clipboard and file: ok"

# 3. Handed over to the running program; Escape cancels: the overlay has the keyboard from the
# moment it shows.
timeout 60 "$program" --action capture-area >"$E2E_HOME/later.txt" 2>&1 ||
  e2e_fail "the later start failed: $(cat "$E2E_HOME/later.txt")"
wl_wait_own_shot 2
shows_shade 300 200
echo "handed over: ok"
wl_key Escape
shows_picture 300 200
shows_picture 1500 900
wl_paste_png "$E2E_HOME/after.png"
cmp -s "$E2E_HOME/after.png" "$E2E_HOME/clip.png" || e2e_fail "Escape changed the clipboard"
[ "$(find "$shots" -mindepth 1 | wc -l)" -eq 1 ] || e2e_fail "Escape saved a file"
echo "Escape: ok"

if [ "$TOVRIN_TEST_DESKTOP" = sway ]; then
  # 4. No window pick: the desktop keeps its windows to itself.
  timeout 60 "$program" --action capture-any-window >"$E2E_HOME/later.txt" 2>&1 ||
    e2e_fail "the later start failed: $(cat "$E2E_HOME/later.txt")"
  e2e_wait_for_text "$notes" "Dieser Desktop gibt Programmen keine Fenster preis" 30 ||
    { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "a window pick did not say why it cannot be"; }
  echo "window pick refused: ok"
elif [ "$TOVRIN_TEST_DESKTOP" = gnome ]; then
  # (KDE's dialog needs the Plasma workspace, which the headless session stands in for.)
  # 4. The window pick goes through the desktop's own screenshot dialog; Escape there ends it
  # quietly, as Escape in the overlay does, and leaves nothing waiting: a full-display capture
  # after it is saved, and no failure was told.
  dbus-monitor --session "type='method_call',interface='org.freedesktop.impl.portal.Screenshot'" \
    "type='signal',interface='org.freedesktop.portal.Request',member='Response'" \
    >"$E2E_HOME/portal-calls.txt" 2>&1 &
  E2E_FAKES+=($!)
  e2e_wait_for_text "$E2E_HOME/portal-calls.txt" "member=NameLost" 10 ||
    e2e_fail "the bus monitor did not start"
  timeout 60 "$program" --action capture-any-window >"$E2E_HOME/later.txt" 2>&1 ||
    e2e_fail "the later start failed: $(cat "$E2E_HOME/later.txt")"
  e2e_wait_for_text "$E2E_HOME/portal-calls.txt" "member=Screenshot" 30 ||
    { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "a window pick showed no dialog of the desktop"; }
  grep -A40 "member=Screenshot" "$E2E_HOME/portal-calls.txt" | grep -A1 '"interactive"' |
    grep -q "boolean true" || e2e_fail "the desktop's dialog was not asked for"
  # The dialog takes the keyboard once it shows: Escape until the portal answers.
  for _ in $(seq 60); do
    grep -A2 "member=Response" "$E2E_HOME/portal-calls.txt" | grep -q "uint32 1" && break
    wl_key Escape
    sleep 0.5
  done
  grep -A2 "member=Response" "$E2E_HOME/portal-calls.txt" | grep -q "uint32 1" ||
    e2e_fail "Escape did not cancel the desktop's dialog"
  timeout 60 "$program" --action capture-fullscreen >"$E2E_HOME/later.txt" 2>&1 ||
    e2e_fail "the later start failed: $(cat "$E2E_HOME/later.txt")"
  [ "$(grep -c '"Gespeichert"' "$notes")" -eq 1 ] || e2e_fail "unexpected saves: $(cat "$notes")"
  for _ in $(seq 300); do [ "$(grep -c '"Gespeichert"' "$notes")" -ge 2 ] && break; sleep 0.1; done
  [ "$(grep -c '"Gespeichert"' "$notes")" -eq 2 ] ||
    { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no full-display capture after the dialog"; }
  if grep -q "Aufnahme fehlgeschlagen" "$notes"; then
    e2e_fail "the cancelled dialog was told as a failure: $(cat "$notes")"
  fi
  [ "$(find "$shots" -mindepth 1 | wc -l)" -eq 2 ] || e2e_fail "the cancelled dialog saved a file"
  echo "window pick through the desktop's dialog, cancelled: ok"
fi

e2e_stop
echo "wayland region_capture ($TOVRIN_TEST_DESKTOP): ok"
