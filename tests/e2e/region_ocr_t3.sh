#!/usr/bin/env bash
# A region delivered in the ocr and t3 modes by the real program (the probe's test region
# stands in for the overlay's drag): recognised text, a QR code and an empty area reach the
# clipboard and the notifications; a GTK window titled "T3 Code – projekt" gets Ctrl+V and
# reads the region's image.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_private_home
notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
images=$(dirname "$0")/../../contract/images

render() {  # text file, png
  pango-view -q --dpi=96 --margin=12 --font="DejaVu Sans 26px" --foreground='#1e1e1e' \
    --background='#ffffff' --output="$2" "$1"
}
clipboard() { xclip -selection clipboard -o 2>/dev/null; }

# Delivers the png as a region in the mode with these settings; the program keeps running.
region() {  # mode, png, settings
  echo "$3" >"$E2E_SETTINGS"
  : >"$notes"
  TOVRIN_TEST_REGION="$1 $2" e2e_start "$program"
  e2e_wait_for_text "$E2E_HOME/out.txt" "test region:" 90 ||
    { cat "$E2E_HOME/out.txt"; e2e_fail "the $1 region did not finish"; }
  grep -q "test region: done" "$E2E_HOME/out.txt" ||
    { cat "$E2E_HOME/out.txt"; e2e_fail "the $1 region failed"; }
}
expect_note() {
  e2e_wait_for_text "$notes" "\"$1\"" 10 || e2e_fail "no \"$1\" notification: $(cat "$notes")"
}

# Text lines, as they stand.
printf 'Einstellungen speichern\nGröße der Übersicht\n' >"$E2E_HOME/text.txt"
render "$E2E_HOME/text.txt" "$E2E_HOME/text.png"
region ocr "$E2E_HOME/text.png" '{"welcomeShown": true}'
expect_note "Text kopiert"
[ "$(clipboard)" = "$(printf 'Einstellungen speichern\nGröße der Übersicht')" ] ||
  e2e_fail "clipboard holds: $(clipboard)"
e2e_stop

# Line breaks removed, the hyphen joined.
printf 'Ein langer Satz mit Zeilen-\numbruch am Ende\n' >"$E2E_HOME/hyphen.txt"
render "$E2E_HOME/hyphen.txt" "$E2E_HOME/hyphen.png"
region ocr "$E2E_HOME/hyphen.png" '{"welcomeShown": true, "ocrRemoveLineBreaks": true}'
expect_note "Text kopiert"
[ "$(clipboard)" = "Ein langer Satz mit Zeilenumbruch am Ende" ] ||
  e2e_fail "clipboard holds: $(clipboard)"
e2e_stop

# A QR code.
region ocr "$images/qr-grusse-200x140.png" '{"welcomeShown": true}'
expect_note "QR-Code kopiert"
[ "$(clipboard)" = "https://tovrin.example/Grüße" ] || e2e_fail "clipboard holds: $(clipboard)"
e2e_stop

# An empty area: the clipboard keeps what it had.
printf 'vorher' | xclip -selection clipboard -i >/dev/null 2>&1
region ocr "$images/blank-160x90.png" '{"welcomeShown": true}'
expect_note "Kein Text erkannt"
[ "$(clipboard)" = "vorher" ] || e2e_fail "clipboard holds: $(clipboard)"
e2e_stop

# Into T3 Code: the target pastes exactly the region.
convert -size 120x80 gradient:orange-navy -depth 8 "$E2E_HOME/crop.png"
e2e_fake "$E2E_HOME/target-ready" paste_target.py "T3 Code – projekt" "$E2E_HOME/target-ready" \
  "$E2E_HOME/pasted.png"
region t3 "$E2E_HOME/crop.png" '{"welcomeShown": true}'
for _ in $(seq 100); do [ -f "$E2E_HOME/pasted.png" ] && break; sleep 0.05; done
[ -f "$E2E_HOME/pasted.png" ] ||
  e2e_fail "T3 Code got no image; keys: $(cat "$E2E_HOME/pasted.png.keys" 2>/dev/null)"
[ "$(compare -metric AE "$E2E_HOME/crop.png" "$E2E_HOME/pasted.png" null: 2>&1)" = 0 ] ||
  e2e_fail "the pasted image differs from the region"
grep -q '^v 4' "$E2E_HOME/pasted.png.keys" || e2e_fail "no Ctrl+V: $(cat "$E2E_HOME/pasted.png.keys")"
grep -q '"Nicht in T3 Code eingef\|T3-Code-Fenster nicht gefunden' "$notes" &&
  e2e_fail "unexpected notification: $(cat "$notes")"
e2e_stop
echo "region_ocr_t3: ok"
