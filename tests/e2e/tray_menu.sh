#!/usr/bin/env bash
# The tray menu over D-Bus, as a tray host sees it: a fake StatusNotifierWatcher takes the
# program's item; the dbusmenu layout shows the fifteen items with their labels and the hotkeys
# as shortcuts; "clicked" events open the settings, capture the screen to a file, and quit the
# program with status 0.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_saving_home shots "$(e2e_after_capture false false true)"
shots=$E2E_SAVE_FOLDER

registered=$E2E_HOME/watcher.txt
e2e_fake "$registered" status_notifier_watcher.py "$registered"

e2e_start "$program"
e2e_tray_connect "$registered" || { cat "$E2E_HOME/out.txt"; e2e_fail "no tray item registered"; }
tooltip=$(e2e_tray_property Title)
[ "$tooltip" = "(<'Tovrin'>,)" ] || e2e_fail "tooltip: $tooltip"
e2e_tray_layout >"$E2E_HOME/layout.txt" || e2e_fail "GetLayout failed"

expected=$(cat <<'TEXT'
Bildschirmaufnahme (Bereich) …	Control+Alt+r
Bildschirmaufnahme (Vollbild)	Control+Alt+f
-	
Vollbild aufnehmen	Control+Shift+1
Bereich aufnehmen	Control+Shift+2
Bereich in T3 Code einfügen	Control+Alt+t
Bereich wiederholen	
Aktives Fenster aufnehmen	
Fenster wählen …	
-	
Text / QR-Code erkennen	Control+Alt+o
Bild aus Zwischenablage	
Bild öffnen …	
-	
Editor zeigen	
Einstellungen …	
Nach Updates suchen …	
-	
Tovrin beenden	
TEXT
)
actual=$(cut -f2- "$E2E_HOME/layout.txt")
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual")
  e2e_fail "the menu layout differs"
fi

e2e_tray_click "Einstellungen …"
for _ in $(seq 100); do
  [ -n "$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null)" ] ||
  e2e_fail "the settings window did not open"

e2e_tray_click "Vollbild aufnehmen"
for _ in $(seq 100); do
  [ -n "$(find "$shots" -name 'Tovrin *.png' -size +0)" ] && break
  sleep 0.1
done
[ -n "$(find "$shots" -name 'Tovrin *.png' -size +0)" ] || {
  cat "$E2E_LOG"
  e2e_fail "the full-screen capture wrote no file"
}

e2e_tray_click "Tovrin beenden"
e2e_wait_exit 10 "the quit item"
! grep -qF "Kein Infobereich gefunden" "$E2E_LOG" ||
  e2e_fail "warned of a missing tray although a watcher was there"
echo "tray_menu: ok"
