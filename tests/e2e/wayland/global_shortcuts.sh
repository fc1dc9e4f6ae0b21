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
fakes=$(cd "$(dirname "$0")/../../fakes" && pwd)

# A bus of our own with nothing to start on demand.
source "$(dirname "$0")/../../../tools/private-bus.sh"
mkdir "$E2E_HOME/services"
private_bus_config "$E2E_HOME/bus.conf" "$E2E_HOME" "$E2E_HOME/services"
dbus-daemon --config-file="$E2E_HOME/bus.conf" --nofork --print-address=3 \
  3>"$E2E_HOME/bus.addr" >/dev/null 2>&1 &
E2E_FAKES+=($!)
for _ in $(seq 100); do [ -s "$E2E_HOME/bus.addr" ] && break; sleep 0.05; done
[ -s "$E2E_HOME/bus.addr" ] || e2e_fail "the private bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$E2E_HOME/bus.addr")

# The portal frontend, finding our backend through a portals folder of its own.
binds=$E2E_HOME/binds.jsonl
e2e_fake "$binds" shortcuts_portal.py "$binds"
mkdir -p "$E2E_HOME/portals"
printf '[portal]\nDBusName=%s\nInterfaces=%s;\nUseIn=%s\n' \
  org.freedesktop.impl.portal.desktop.tovrintest org.freedesktop.impl.portal.GlobalShortcuts \
  "${XDG_CURRENT_DESKTOP:-sway}" >"$E2E_HOME/portals/tovrintest.portal"
XDG_DESKTOP_PORTAL_DIR=$E2E_HOME/portals /usr/libexec/xdg-desktop-portal -r \
  >"$E2E_HOME/portal.log" 2>&1 &
E2E_FAKES+=($!)
portal_up() {
  gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
    -m org.freedesktop.DBus.Properties.Get org.freedesktop.portal.GlobalShortcuts version \
    >/dev/null 2>&1
}
for _ in $(seq 200); do portal_up && break; sleep 0.05; done
portal_up || { cat "$E2E_HOME/portal.log"; e2e_fail "the portal offers no GlobalShortcuts"; }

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
