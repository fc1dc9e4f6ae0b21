#!/usr/bin/env bash
# Screenshots of the settings and welcome windows of the real program, at 100 % and 200 %
# (GDK_SCALE=2), into docs/screenshots/. Runs its own X session:
#   tools/settings-screenshots.sh build/tovrin
set -u
if [ -z "${TOVRIN_SHOT_SCALE:-}" ]; then
  for scale in 1 2; do
    TOVRIN_SHOT_SCALE=$scale "$(dirname "$0")/xsession.sh" --size 3840x2160 -- "$0" "$@"
  done
  exit 0
fi
program=$(realpath "$1")
cd "$(dirname "$0")/.."
source tests/e2e/lib.sh
out=docs/screenshots
s=$TOVRIN_SHOT_SCALE
export GDK_SCALE=$s
e2e_private_home
e2e_settings
registered=$E2E_HOME/watcher.txt
e2e_fake "$registered" status_notifier_watcher.py "$registered"
grabbed=$E2E_HOME/grabbed
# Another client holds Ctrl+Shift+K under Caps Lock: recording it fills the problem list.
e2e_fake "$grabbed" grab_key.py k 0x7 "$grabbed"

at() { xdotool mousemove --window "$win" $(($1 * s)) $(($2 * s)) click 1 \
  mousemove --window "$win" $((815 * s)) $((575 * s)); sleep 0.6; }
shot() { import -window "$win" "$out/$1-${s}x.png"; }

e2e_start "$program"
e2e_tray_connect "$registered" || e2e_fail "no tray item"
e2e_tray_click "Einstellungen …"
win=$(e2e_wait_window '^Einstellungen$') || e2e_fail "no settings window"
sleep 1.5
shot settings-general
at 100 64; shot settings-hotkeys
at 100 98; shot settings-t3
at 100 132; shot settings-updates
at 100 166; shot settings-advanced
at 100 64
at 533 134; shot settings-recorder-listening
xdotool key ctrl+shift+k; sleep 0.8; shot settings-problems
e2e_stop
e2e_cleanup

e2e_private_home
e2e_start "$program"
win=$(e2e_wait_window '^Willkommen bei Tovrin$') || e2e_fail "no welcome window"
sleep 1.5
shot welcome
e2e_stop
