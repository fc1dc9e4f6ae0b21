#!/usr/bin/env bash
# On KDE (KWin's virtual session with its own portal backend and shortcut server): the program's
# portal session hands the desktop all fifteen actions under their German names, the settings'
# accelerators as their keys, and a later run of the program finds them where the first left
# them (one set of shortcuts for the program, its keys its own, not taken by the run before);
# when the desktop fires "capture-fullscreen" (kglobalaccel's invokeShortcut, as its own key
# handling does) the portal reports it and the program saves a capture whose pixels equal the
# portal's own picture of the screen.
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
[ "${TOVRIN_TEST_DESKTOP:-}" = kde ] || e2e_fail "run inside tools/wayland-session.sh --desktop kde"
e2e_private_home
wl_show_picture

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

e2e_stop

# The accelerator of "capture-fullscreen" changes from Ctrl+Shift+1 to Ctrl+Shift+9.
settings '"hotkeys": {"fullscreen": "CmdOrCtrl+Shift+9"}'
start_bound
old_key=$((0x04000000 | 0x02000000 | 0x31)) new_key=$((0x04000000 | 0x02000000 | 0x39))
held_by() {  # <key>: the action the desktop fires for the key, if any
  accel /kglobalaccel org.kde.KGlobalAccel.action "$1" | grep -o "'[^']*'" | sed -n "2s/'//gp"
}
[ "$(held_by "$new_key")" = capture-fullscreen ] ||
  e2e_fail "the new key fires \"$(held_by "$new_key")\", not capture-fullscreen:" \
    "$(accel "$component" org.kde.kglobalaccel.Component.allShortcutInfos)"
[ -z "$(held_by "$old_key")" ] || e2e_fail "the old key still fires \"$(held_by "$old_key")\""
accel "$component" org.kde.kglobalaccel.Component.invokeShortcut "$(held_by "$new_key")" \
  default >/dev/null || e2e_fail "the desktop could not fire the new key's shortcut"
for _ in $(seq 300); do [ "$(find "$shots" -name '*.png' | wc -l)" -eq 2 ] && break; sleep 0.1; done
[ "$(find "$shots" -name '*.png' | wc -l)" -eq 2 ] ||
  { cat "$E2E_HOME/out.txt"; e2e_fail "the new key saved no capture"; }

e2e_stop
echo "wayland global_shortcuts (kde): ok"
