#!/usr/bin/env bash
# Recording on an X server without MIT-SHM (as a remote display is): both record hotkeys say so
# at once in the failure notification, and neither an overlay nor frame and bar open.
#   recording_no_shm.sh <program>
program=$1
if [ "${E2E_NO_SHM_SESSION:-}" != 1 ]; then
  E2E_NO_SHM_SESSION=1 exec "$(dirname "$0")/../../tools/xsession.sh" --without MIT-SHM -- "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_private_home
e2e_settings '"hotkeys": {"record": "CmdOrCtrl+Shift+4", "recordFullscreen": "CmdOrCtrl+Shift+5"}'
notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
e2e_start "$program"

text="Diese X-Anzeige teilt keinen Speicher mit Tovrin (MIT-SHM fehlt, etwa bei einer entfernten Anzeige): Bildschirmaufnahmen sind hier nicht möglich"
failures() { grep -cF '"summary": "Aufnahme fehlgeschlagen"' "$notes" || true; }
ours() { e2e_visible_window '^(Bildschirmaufnahme|Aufnahmebereich|Auswahl)$'; }
n=0
for key in ctrl+shift+5 ctrl+shift+4; do
  n=$((n + 1))
  e2e_press_hotkey "$key"
  for _ in $(seq 300); do
    [ "$(failures)" -ge "$n" ] && break
    [ -n "$(ours)" ] && e2e_fail "$key opened a window: $(xdotool getwindowname "$(ours)")"
    e2e_check_alive
    sleep 0.1
  done
  [ "$(failures)" -ge "$n" ] || { cat "$E2E_LOG"; e2e_fail "$key reported nothing"; }
done
said=$(python3 -c 'import json, sys
print(sum(json.loads(line)["body"] == sys.argv[2] for line in open(sys.argv[1])))' "$notes" "$text")
[ "$said" -eq 2 ] || e2e_fail "the failures do not say why: $(cat "$notes")"
sleep 0.5  # time in which a late window would show
[ -z "$(ours)" ] || e2e_fail "a recording window opened after all"
e2e_stop
echo "recording_no_shm: ok"
