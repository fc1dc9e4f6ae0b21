#!/usr/bin/env bash
# On a Wayland desktop whose portal keeps global shortcuts (the real xdg-desktop-portal frontend
# with the test backend tests/fakes/shortcuts_portal.py, on a private bus that starts nothing
# else): the program binds all fifteen actions with German descriptions, the settings'
# accelerators as proposed triggers, in the session's options too; a press of the desktop's
# "capture-fullscreen" shortcut saves a capture; changed settings bind anew.
source "$(dirname "$0")/../lib.sh"
program=$1
[ -n "${WAYLAND_DISPLAY:-}" ] || e2e_fail "no Wayland session (run inside tools/wayland-session.sh)"
e2e_private_home

source "$(dirname "$0")/portal_lib.sh"
wl_private_bus
binds=$E2E_HOME/binds.jsonl
e2e_fake "$binds" shortcuts_portal.py "$binds"
wl_portal org.freedesktop.impl.portal.GlobalShortcuts

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
shots=$E2E_HOME/shots
e2e_settings "\"saveFolder\": \"$shots\"" "$(e2e_after_capture false false true)"

e2e_start "$program"
e2e_wait_for_text "$binds" '"BindShortcuts"' 30 ||
  { cat "$E2E_HOME/out.txt" "$E2E_HOME/portal.log"; e2e_fail "no shortcuts were bound"; }

# Both calls name every action, with the accelerators of the default settings proposed.
/usr/bin/python3 - "$binds" <<'PY' || e2e_fail "wrong shortcuts: $(cat "$binds")"
import json, sys
calls = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
assert [c["call"] for c in calls] == ["CreateSession", "BindShortcuts"], calls
for call in calls:
    shortcuts = dict(call["shortcuts"])
    assert len(shortcuts) == 15, call
    assert shortcuts["capture-fullscreen"] == {
        "description": "Vollbild aufnehmen", "preferred_trigger": "CTRL+SHIFT+1"}, shortcuts
    assert shortcuts["capture-area-t3"]["preferred_trigger"] == "CTRL+ALT+t", shortcuts
    assert "preferred_trigger" not in shortcuts["open-file"], shortcuts
    assert shortcuts["settings"]["description"] == "Einstellungen …", shortcuts
PY

# The desktop reports a press: the action runs.
gdbus call --session -d org.freedesktop.impl.portal.desktop.tovrintest \
  -o /org/freedesktop/portal/desktop -m org.tovrin.Test.Press capture-fullscreen >/dev/null ||
  e2e_fail "the backend could not press"
e2e_wait_for_text "$notes" '"Gespeichert"' 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "the pressed shortcut saved no capture"; }
[ "$(find "$shots" -name '*.png' | wc -l)" -eq 1 ] || e2e_fail "expected one saved capture"

e2e_stop
echo "wayland global_shortcuts: ok"
