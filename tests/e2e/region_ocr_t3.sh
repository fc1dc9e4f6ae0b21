#!/usr/bin/env bash
# The recognition and paste hotkeys of the real program, through its overlay: Ctrl+Alt+O and a
# drag over text, over a QR code and over an empty area put what they hold on the clipboard and
# tell it; Ctrl+Alt+T and a drag paste exactly the dragged pixels into a GTK window titled
# "T3 Code – projekt", which gets Ctrl+V.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/region_lib.sh"  # in the test command's own session
program=$1
e2e_private_home
notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
images=$(dirname "$0")/../../contract/images

size() { identify -format '%wx%h' "$1"; }
clipboard() { xclip -selection clipboard -o 2>/dev/null; }

# The screen: the fixtures on a plain background, each where a drag finds it.
printf 'Einstellungen speichern\nGröße der Übersicht\n' >"$E2E_HOME/text.txt"
e2e_render_text "$E2E_HOME/text.txt" "$E2E_HOME/text.png"
printf 'Ein langer Satz mit Zeilen-\numbruch am Ende\n' >"$E2E_HOME/hyphen.txt"
e2e_render_text "$E2E_HOME/hyphen.txt" "$E2E_HOME/hyphen.png"
convert -size 120x80 gradient:orange-navy -depth 8 "$E2E_HOME/gradient.png"
convert -size 1920x1080 xc:'#f4f4f4' \
  "$E2E_HOME/text.png" -geometry +100+100 -composite \
  "$E2E_HOME/hyphen.png" -geometry +100+700 -composite \
  "$images/qr-grusse-200x140.png" -geometry +1000+100 -composite \
  "$E2E_HOME/gradient.png" -geometry +1400+700 -composite \
  -depth 8 "$E2E_HOME/screen.png" || e2e_fail "could not make the screen image"
display -window root "$E2E_HOME/screen.png"

# A drag over the one overlay, which closes it.
drag_closing() {  # x0 y0 x1 y1
  drag "$@"
  wait_overlays 0 || e2e_fail "the overlay stayed after the drag"
}
# Ctrl+Alt+O and a drag around the fixture placed at x, y.
recognize() {  # x y png-or-WxH
  local wh=$3
  [ -f "$3" ] && wh=$(size "$3")
  : >"$notes"
  open_selection ctrl+alt+o 1
  drag_closing "$1" "$2" $(($1 + ${wh%x*})) $(($2 + ${wh#*x}))
}
expect_note() {
  e2e_wait_for_text "$notes" "\"$1\"" 60 ||
    { cat "$E2E_HOME/out.txt"; e2e_fail "no \"$1\" notification: $(cat "$notes")"; }
}
start() {  # [settings member...]
  e2e_settings "$@"
  e2e_start "$program"
}

start

# Text lines, as they stand.
recognize 100 100 "$E2E_HOME/text.png"
expect_note "Text kopiert"
[ "$(clipboard)" = "$(printf 'Einstellungen speichern\nGröße der Übersicht')" ] ||
  e2e_fail "clipboard holds: $(clipboard)"
echo "text: ok"

# A QR code.
recognize 1000 100 "$images/qr-grusse-200x140.png"
expect_note "QR-Code kopiert"
[ "$(clipboard)" = "https://tovrin.example/Grüße" ] || e2e_fail "clipboard holds: $(clipboard)"
echo "QR code: ok"

# An empty area: the clipboard keeps what it had.
printf 'vorher' | xclip -selection clipboard -i >/dev/null 2>&1
recognize 1000 400 300x200
expect_note "Kein Text erkannt"
[ "$(clipboard)" = "vorher" ] || e2e_fail "clipboard holds: $(clipboard)"
echo "empty area: ok"

# Into T3 Code: the target pastes exactly the dragged pixels.
e2e_fake "$E2E_HOME/target-ready" paste_target.py "T3 Code – projekt" "$E2E_HOME/target-ready" \
  "$E2E_HOME/pasted.png"
import -window root "$E2E_HOME/root.png"
convert "$E2E_HOME/root.png" -crop 120x80+1400+700 +repage "$E2E_HOME/crop.png"
: >"$notes"
open_selection ctrl+alt+t 1
drag_closing 1400 700 1520 780
for _ in $(seq 100); do [ -f "$E2E_HOME/pasted.png" ] && break; sleep 0.05; done
[ -f "$E2E_HOME/pasted.png" ] ||
  e2e_fail "T3 Code got no image; keys: $(cat "$E2E_HOME/pasted.png.keys" 2>/dev/null)"
[ "$(compare -metric AE "$E2E_HOME/crop.png" "$E2E_HOME/pasted.png" null: 2>&1)" = 0 ] ||
  e2e_fail "the pasted image differs from the region"
grep -q '^v 4' "$E2E_HOME/pasted.png.keys" || e2e_fail "no Ctrl+V: $(cat "$E2E_HOME/pasted.png.keys")"
grep -q '"Nicht in T3 Code eingef\|T3-Code-Fenster nicht gefunden' "$notes" &&
  e2e_fail "unexpected notification: $(cat "$notes")"
echo "T3 Code: ok"
e2e_stop

# Line breaks removed, the hyphen joined: one line.
start '"ocrRemoveLineBreaks": true'
recognize 100 700 "$E2E_HOME/hyphen.png"
expect_note "Text kopiert"
text=$(clipboard)
[ "$(printf '%s\n' "$text" | wc -l)" -eq 1 ] && [[ "$text" == *Zeilenumbruch* ]] ||
  e2e_fail "clipboard holds: $text"
echo "line breaks removed: ok"
e2e_stop
echo "region_ocr_t3: ok"
