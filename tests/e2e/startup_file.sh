#!/usr/bin/env bash
# The first command-line argument: an image opens in the editor; a folder or a missing path is
# ignored without a log record; a file that is no image logs an error and opens nothing.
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

for path in "$fixtures" "$E2E_HOME/missing.png"; do
  rm -f "$E2E_LOG"
  e2e_start "$program" "$path"
  sleep 2
  [ -z "$(any_visible)" ] || e2e_fail "a window opened for $path"
  e2e_stop
  [ ! -s "$E2E_LOG" ] || { cat "$E2E_LOG"; e2e_fail "a log record for $path"; }
done

printf 'no image' >"$E2E_HOME/note.png"
rm -f "$E2E_LOG"
e2e_start "$program" "$E2E_HOME/note.png"
sleep 2
[ -z "$(any_visible)" ] || e2e_fail "a window opened for a file that is no image"
e2e_stop
grep -qF "[error] [kelpmoor_lib] " "$E2E_LOG" || e2e_fail "no error record for a file that is no image"
echo "startup_file: ok"
