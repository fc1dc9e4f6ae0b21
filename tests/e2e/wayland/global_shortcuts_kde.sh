#!/usr/bin/env bash
# On KDE (KWin's virtual session with its own portal backend and shortcut server): the program's
# portal session hands the desktop all fifteen actions under their German names, the settings'
# accelerators as their keys, and a later run of the program finds them where the first left
# them (one set of shortcuts for the program, its keys its own, not taken by the run before);
# when the desktop fires "capture-fullscreen" (kglobalaccel's invokeShortcut, as its own key
# handling does) the portal reports it and the program saves a capture whose pixels equal the
# portal's own picture of the screen. An accelerator changed in the settings window, or in the
# settings before a later run, moves the key: the desktop gives the new key to that action and
# the old one to none, and the new one fires it.
#   global_shortcuts_kde.sh <program> <kwin_fake_input>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
[ "${TOVRIN_TEST_DESKTOP:-}" = kde ] || e2e_fail "run inside tools/wayland-session.sh --desktop kde"
e2e_private_home
wl_show_picture
wl_input_start "$2"

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
shots=$E2E_HOME/shots
settings() {  # [member...]
  e2e_settings "\"saveFolder\": \"$shots\"" "$(e2e_after_capture false false true)" "$@"
}
settings

start_bound() {
  e2e_start "$program"
  e2e_wait_for_text "$E2E_HOME/out.txt" "15 von 15 Kürzeln beim Desktop gebunden" 60 ||
    { cat "$E2E_HOME/out.txt"; e2e_fail "the desktop did not bind the shortcuts"; }
}
start_bound
e2e_stop
start_bound

accel() {  # <object path> <method> [args...]
  gdbus call --session -d org.kde.kglobalaccel -o "$1" -m "$2" "${@:3}"
}
# The desktop keeps the bindings of a program without an app id under a component named after
# its portal session.
components=()
all=$(accel /kglobalaccel org.kde.KGlobalAccel.allComponents) || e2e_fail "no kglobalaccel"
for path in $(grep -o "/component/[^']*" <<<"$all"); do
  accel "$path" org.kde.kglobalaccel.Component.shortcutNames | grep -q "'capture-fullscreen'" &&
    components+=("$path")
done
[ "${#components[@]}" -eq 1 ] ||
  e2e_fail "expected one component of the desktop with the actions, found: ${components[*]}"
component=${components[0]}

# Each action under its German name; where the settings have an accelerator, it is its key
# (Qt's key code: Ctrl 0x04000000, Shift 0x02000000, Alt 0x08000000).
infos=$E2E_HOME/infos.txt
accel "$component" org.kde.kglobalaccel.Component.allShortcutInfos >"$infos" ||
  e2e_fail "the component gave no shortcut infos"
/usr/bin/python3 - "$infos" <<'PY' || e2e_fail "wrong shortcuts: $(cat "$infos")"
import ast, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
# gdbus prints (ssssssaiai) records: id, name, component, its name, context, its name, keys,
# default keys; "@ai []" marks an empty list.
infos = ast.literal_eval(re.sub(r"@ai ", "", text))[0]
got = {i[0]: (i[1], i[6]) for i in infos}
assert len(got) == 15, sorted(got)
assert got["capture-fullscreen"] == ("Vollbild aufnehmen", [0x04000000 | 0x02000000 | 0x31]), got
assert got["capture-area-t3"] == (
    "Bereich in T3 Code einfügen", [0x04000000 | 0x08000000 | 0x54]), got
assert got["settings"][0] == "Einstellungen …", got
assert got["open-file"][1] == [], got
PY

# The desktop fires the shortcut: the portal reports it, the action runs.
accel "$component" org.kde.kglobalaccel.Component.invokeShortcut capture-fullscreen default \
  >/dev/null || e2e_fail "the desktop could not fire the shortcut"
e2e_wait_for_text "$notes" '"Gespeichert"' 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "the fired shortcut saved no capture"; }
mapfile -t saved < <(find "$shots" -name '*.png')
[ "${#saved[@]}" -eq 1 ] || e2e_fail "expected one saved capture, found ${#saved[@]}"
wl_reference "$E2E_HOME/reference.png" || e2e_fail "no reference picture of the screen"
wl_same_pixels "${saved[0]}" "$E2E_HOME/reference.png"


held_by() {  # <key>: the action the desktop fires for the key, if any
  accel /kglobalaccel org.kde.KGlobalAccel.action "$1" | grep -o "'[^']*'" | sed -n "2s/'//gp"
}
ctrl_shift() { echo $((0x04000000 | 0x02000000 | $(printf %d "'$1"))); }  # <key>: its Qt code
captures() { find "$shots" -name '*.png' | wc -l; }
# The key moved from <old> to <new> (the program binds anew on its own thread): the new one
# fires "capture-fullscreen", the old one nothing, and firing the new one saves capture <count>.
key_moved() {  # <old key> <new key> <count>
  local old=$1 new=$2
  for _ in $(seq 300); do [ "$(held_by "$new")" = capture-fullscreen ] && break; sleep 0.1; done
  [ "$(held_by "$new")" = capture-fullscreen ] ||
    e2e_fail "the new key fires \"$(held_by "$new")\", not capture-fullscreen:" \
      "$(accel "$component" org.kde.kglobalaccel.Component.allShortcutInfos)"
  [ -z "$(held_by "$old")" ] || e2e_fail "the old key still fires \"$(held_by "$old")\""
  accel "$component" org.kde.kglobalaccel.Component.invokeShortcut "$(held_by "$new")" \
    default >/dev/null || e2e_fail "the desktop could not fire the new key's shortcut"
  for _ in $(seq 300); do [ "$(captures)" -eq "$3" ] && break; sleep 0.1; done
  [ "$(captures)" -eq "$3" ] || { cat "$E2E_HOME/out.txt"; e2e_fail "the new key saved nothing"; }
}

# In the settings window (KWin centres it; places in its fixed 820 × 580 layout, a tab is
# active when its button shows --smoke) the recorder of "Vollbild" takes Ctrl+Shift+9.
"$program" --action settings >"$E2E_HOME/second.txt" 2>&1 ||
  { cat "$E2E_HOME/second.txt"; e2e_fail "the second start did not hand over"; }
win_x=$(((1920 - 820) / 2)) win_y=$(((1080 - 580) / 2))
smoke="35 37 42" snow="247 248 248"
at() { echo $((win_x + $1)) $((win_y + $2)); }  # <x> <y> in the window
# The pointer leaves again, so no hover colour hides the state.
click_at() {  # <x> <y> in the window
  wl_pointer $(at "$1" "$2")
  wl_press
  wl_release
  wl_pointer $(at 815 575)
}
# A click that comes before the window takes input is lost: it is made again until the
# window shows what it does (neither click undoes itself once taken).
click_until() {  # <x> <y> <seen x> <seen y> <r g b>
  for _ in 1 2 3 4 5; do
    click_at "$1" "$2"
    wl_shows $(at "$3" "$4") "$5" 40 && return 0
  done
  return 1
}
wl_shows $(at 20 30) "$smoke" || e2e_fail "the settings window did not open on Allgemein: $WL_SEEN"
click_until 100 64 20 64 "$smoke" || e2e_fail "the hotkeys tab did not show: $WL_SEEN"
click_until 533 87 533 72 "$snow" || e2e_fail "the recorder did not start listening: $WL_SEEN"
wl_key Control_L+Shift_L+9
setting() {
  /usr/bin/python3 -c 'import json, sys
print(json.load(open(sys.argv[1]))["hotkeys"]["fullscreen"])' "$E2E_SETTINGS"
}
for _ in $(seq 100); do [ "$(setting)" = Control+Shift+Digit9 ] && break; sleep 0.1; done
[ "$(setting)" = Control+Shift+Digit9 ] ||
  e2e_fail "settings.json holds $(setting), not Control+Shift+Digit9"
key_moved "$(ctrl_shift 1)" "$(ctrl_shift 9)" 2
e2e_stop

# Changed before a later run: from Ctrl+Shift+9 to Ctrl+Shift+8.
settings '"hotkeys": {"fullscreen": "CmdOrCtrl+Shift+8"}'
start_bound
key_moved "$(ctrl_shift 9)" "$(ctrl_shift 8)" 3
e2e_stop
echo "wayland global_shortcuts (kde): ok"
