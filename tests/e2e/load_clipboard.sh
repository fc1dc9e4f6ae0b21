#!/usr/bin/env bash
# load-clipboard: with text on the clipboard the notification "Kein Bild" tells so and nothing
# opens; with an image the editor window opens (the image became the current shot).
source "$(dirname "$0")/lib.sh"
program=$1
here=$(cd "$(dirname "$0")" && pwd)
e2e_private_home

daemon_pid=
finish() {
  [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null
  e2e_cleanup
}
trap finish EXIT

notes=$E2E_HOME/notifications.jsonl
/usr/bin/python3 "$here/../fakes/notification_daemon.py" "$notes" &
daemon_pid=$!
for _ in $(seq 100); do [ -f "$notes" ] && break; sleep 0.05; done
[ -f "$notes" ] || e2e_fail "the fake notification server did not start"

mkdir -p "$XDG_CONFIG_HOME/org.tovrin.kelp-moor"
echo '{"welcomeShown": true}' >"$XDG_CONFIG_HOME/org.tovrin.kelp-moor/settings.json"

stop_program() {
  kill -TERM "$E2E_PID"
  for _ in $(seq 50); do kill -0 "$E2E_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$E2E_PID" 2>/dev/null && e2e_fail "SIGTERM did not end the program within 5 s"
  wait "$E2E_PID"
  E2E_PID=
}
editor_visible() {
  for _ in $(seq "$1"); do
    [ -n "$(xdotool search --onlyvisible --pid "$E2E_PID" --name '^Tovrin$' 2>/dev/null)" ] &&
      return 0
    sleep 0.1
  done
  return 1
}

# Text only.
printf 'nur Text' | xclip -selection clipboard -i >/dev/null 2>&1
TOVRIN_TEST_ACTION=load-clipboard e2e_start "$program"
e2e_wait_for_text "$notes" '"Kein Bild"' 20 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Kein Bild\" notification"; }
grep -qF '"body": "Die Zwischenablage enth\u00e4lt kein Bild."' "$notes" ||
  e2e_fail "wrong body: $(cat "$notes")"
editor_visible 10 && e2e_fail "a window opened for a clipboard without an image"
stop_program

# An image: it opens in the editor, even though show is on by default only for captures.
convert -size 64x48 gradient:red-blue -depth 8 "$E2E_HOME/image.png"
xclip -selection clipboard -t image/png -i "$E2E_HOME/image.png" >/dev/null 2>&1
: >"$notes"
TOVRIN_TEST_ACTION=load-clipboard e2e_start "$program"
editor_visible 150 || { cat "$E2E_HOME/out.txt"; e2e_fail "the editor did not open"; }
[ ! -s "$notes" ] || e2e_fail "unexpected notifications: $(cat "$notes")"
stop_program
echo "load_clipboard: ok"
