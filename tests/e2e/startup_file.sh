#!/usr/bin/env bash
# The first command-line argument: an image opens in the editor; a folder, a missing path or a
# file that is no image opens nothing and says so: the notification "Aufnahme fehlgeschlagen"
# names the file, the error record names its path.
source "$(dirname "$0")/lib.sh"
program=$1
fixtures=$(cd "$(dirname "$0")/../fixtures/image" && pwd)
e2e_private_home
e2e_settings

# A tray host, so the program has nothing to warn about.
e2e_fake "$E2E_HOME/watcher.txt" status_notifier_watcher.py "$E2E_HOME/watcher.txt"

any_visible() { xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null; }


e2e_start "$program" "$fixtures/gray.png" "$fixtures/bmp8.bmp"
e2e_wait_window '^Tovrin$' >/dev/null || { cat "$E2E_HOME/out.txt"; e2e_fail "the image did not open in the editor"; }
e2e_stop

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
printf 'no image' >"$E2E_HOME/note.png"
for path in "$fixtures" "$E2E_HOME/missing.png" "$E2E_HOME/note.png"; do
  name=$(basename "$path")
  rm -f "$E2E_LOG"
  : >"$notes"
  e2e_start "$program" "$path"
  e2e_wait_for_text "$notes" "\"body\": \"$name: " 20 ||
    { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no notification naming $name"; }
  grep -qF '"summary": "Aufnahme fehlgeschlagen"' "$notes" || e2e_fail "wrong title: $(cat "$notes")"
  [ -z "$(any_visible)" ] || e2e_fail "a window opened for $path"
  e2e_stop
  grep -F "[error] [kelpmoor_lib] " "$E2E_LOG" | grep -qF "] $path: " ||
    { cat "$E2E_LOG"; e2e_fail "no error record naming $path"; }
done
grep -qF '"body": "note.png: Datei ist kein lesbares Bild"' "$notes" ||
  e2e_fail "wrong body for a file that is no image: $(cat "$notes")"
echo "startup_file: ok"
