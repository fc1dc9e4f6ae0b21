#!/usr/bin/env bash
# The settings window in the real program, driven with xdotool at the fixed layout's places:
# opened from the tray, a hotkey recorded while the program's hotkeys are suspended, a
# combination another client holds under Caps Lock, hotkeys bound again when the page's web
# process dies while they are suspended, start at login, the folder picker, the Updates item.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_saving_home shots "$(e2e_after_capture false false true)"
shots=$E2E_SAVE_FOLDER
chosen=$E2E_HOME/chosen
mkdir -p "$chosen"
autostart_file=$XDG_CONFIG_HOME/autostart/org.tovrin.kelp-moor.desktop

registered=$E2E_HOME/watcher.txt
e2e_fake "$registered" status_notifier_watcher.py "$registered"
# Another client holds Ctrl+Shift+K, but only with Caps Lock on (mask 0x7).
grabbed=$E2E_HOME/grabbed
e2e_fake "$grabbed" grab_key.py k 0x7 "$grabbed"

e2e_start "$program"
e2e_tray_connect "$registered" || { cat "$E2E_HOME/out.txt"; e2e_fail "no tray item"; }

wait_pixel() { e2e_wait_pixel "$win" "$@"; }  # x y RRGGBB [seconds]
# The pointer leaves again, so no hover colour hides the state.
click_at() { xdotool mousemove --window "$win" "$1" "$2" click 1 mousemove --window "$win" 815 575; }
captures() { find "$shots" -name 'Tovrin *.png' | wc -l; }
wait_captures() {  # count
  for _ in $(seq 100); do [ "$(captures)" -eq "$1" ] && return 0; sleep 0.1; done
  return 1
}
setting() { /usr/bin/python3 -c 'import json,sys; v=json.load(open(sys.argv[1]))
for k in sys.argv[2].split("."): v=v[k]
print(v)' "$E2E_SETTINGS" "$1"; }
wait_setting() {  # key value
  for _ in $(seq 100); do [ "$(setting "$1" 2>/dev/null)" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

# Places in the fixed 820 × 580 layout; a tab is active when its button shows --smoke.
tab_general=(100 30); tab_hotkeys=(100 64); tab_updates=(100 132)
first_recorder=(533 87); second_recorder=(533 134); recorder_top=(533 72)
folder_button=(510 87); autostart_switch=(473 406)
smoke=23252A; snow=F7F8F8

e2e_tray_click "Einstellungen …"
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name '^Einstellungen$' 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || e2e_fail "the settings window did not map"
size=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = 820x580 ] || e2e_fail "the settings window is $size, not 820x580"
wait_pixel 20 30 $smoke || e2e_fail "the settings window did not open on Allgemein"

# Recording Super+Shift+S: the listening recorder takes it and nothing is captured.
click_at "${tab_hotkeys[@]}"
wait_pixel 20 64 $smoke || e2e_fail "the hotkeys tab did not show"
click_at "${first_recorder[@]}"
wait_pixel "${recorder_top[@]}" $snow || e2e_fail "the recorder did not start listening"
xdotool key super+shift+s
wait_setting hotkeys.fullscreen Shift+Super+KeyS ||
  e2e_fail "settings.json holds $(setting hotkeys.fullscreen), not Shift+Super+KeyS"
sleep 0.5  # a capture, if any, would land meanwhile
[ "$(captures)" -eq 0 ] || e2e_fail "the key press while recording captured the screen"
xdotool key super+shift+s
wait_captures 1 || e2e_fail "the recorded hotkey did not capture"
xdotool key ctrl+shift+1
sleep 1
[ "$(captures)" -eq 1 ] || e2e_fail "the replaced hotkey Ctrl+Shift+1 still captures"

# Ctrl+Shift+K is held by another client under Caps Lock: saved, listed in --danger text.
click_at "${second_recorder[@]}"
wait_pixel "${second_recorder[0]}" 119 $snow || e2e_fail "the second recorder did not listen"
xdotool key ctrl+shift+k
wait_setting hotkeys.area Control+Shift+KeyK || e2e_fail "Ctrl+Shift+K was not saved"
e2e_wait_colour "$win" '#ff6b6b' 21 6% || e2e_fail "no problem text in --danger after a refused hotkey"
xdotool key super+shift+s
wait_captures 2 || e2e_fail "the other hotkeys stopped working after a refused one"

# The page dies while it listens: the program binds the stored hotkeys itself.
click_at "${first_recorder[@]}"
wait_pixel "${recorder_top[@]}" $snow || e2e_fail "the recorder did not listen again"
web=$(pgrep -P "$E2E_PID" -f WebKitWebProcess | head -1)
[ -n "$web" ] || e2e_fail "no web process found"
kill -KILL "$web"
e2e_wait_for_text "$E2E_LOG" "Kürzel nach neu geladener Seite wieder gebunden" 15 ||
  e2e_fail "the hotkeys were not bound again after the page was reloaded"
xdotool key super+shift+s
wait_captures 3 || e2e_fail "no hotkey works after the settings page was reloaded"

# Start at login: the switch writes the autostart entry and removes it again.
# The reloaded page shows Allgemein again.
wait_pixel 20 30 $smoke || e2e_fail "the reloaded settings page did not show Allgemein"
click_at "${autostart_switch[@]}"
for _ in $(seq 100); do [ -f "$autostart_file" ] && break; sleep 0.1; done
[ -f "$autostart_file" ] || e2e_fail "the autostart switch wrote no entry"
desktop-file-validate "$autostart_file" || e2e_fail "the autostart entry does not validate"
click_at "${autostart_switch[@]}"
for _ in $(seq 100); do [ -f "$autostart_file" ] || break; sleep 0.1; done
[ -f "$autostart_file" ] && e2e_fail "switching start at login off left the entry"

# The folder picker: Escape changes nothing; a typed path is taken; hotkeys work meanwhile.
picker() {
  for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --name '^Ordner für Bildschirmfotos$' 2>/dev/null |
      head -1)
    [ -n "$dialog" ] && return 0
    sleep 0.1
  done
  e2e_fail "the folder picker did not open"
}
picker_gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Ordner für Bildschirmfotos$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  e2e_fail "the folder picker did not close"
}
click_at "${folder_button[@]}"
picker
xdotool key super+shift+s
wait_captures 4 || e2e_fail "the hotkeys did not respond while the picker was open"
xdotool windowactivate --sync "$dialog" key Escape
picker_gone
sleep 0.3
[ "$(setting saveFolder)" = "$shots" ] || e2e_fail "Escape changed the folder"
click_at "${folder_button[@]}"
picker
# GTK's Recent view ignores a typed location: the home folder first.
xdotool windowactivate --sync "$dialog" key alt+Home
sleep 0.5
xdotool key ctrl+l
xdotool type --delay 20 "$chosen"
sleep 0.5
xdotool key Return
sleep 1
xdotool search --onlyvisible --name '^Ordner für Bildschirmfotos$' >/dev/null 2>&1 &&
  xdotool key Return  # the first Enter may only open the typed folder
picker_gone
wait_setting saveFolder "$chosen" || e2e_fail "saveFolder is $(setting saveFolder), not $chosen"

# With the window there, the tray's update item switches it to Updates.
e2e_tray_click "Nach Updates suchen …"
wait_pixel 20 132 $smoke || e2e_fail "the update item did not show the Updates tab"

e2e_stop
echo "settings: ok"
