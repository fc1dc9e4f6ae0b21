#!/usr/bin/env bash
# The clipboard outlives the program: with a clipboard manager running, a capture copied to
# the clipboard is handed to it when the program quits, and reading the clipboard afterwards
# gives the very PNG the program saved. A manager that never answers holds the quit up by
# the bound only, not by GTK's own 10 s.
source "$(dirname "$0")/lib.sh"
program=$1
manager=$2
e2e_private_home

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"

shots=$E2E_HOME/shots  # the save makes it
e2e_settings "\"saveFolder\": \"$shots\"" "$(e2e_after_capture false true true)"

# Starts the stand-in (with its arguments) and waits until it owns CLIPBOARD_MANAGER.
start_manager() {
  rm -f "$E2E_HOME/manager.ready"
  e2e_background "the clipboard manager" "$E2E_HOME/manager.ready" \
    "$manager" "$@" "$E2E_HOME/manager.ready" "$E2E_HOME/manager.log"
}

capture_then_quit() {
  : >"$notes"
  TOVRIN_TEST_ACTION=capture-fullscreen e2e_start "$program"
  e2e_wait_for_text "$notes" '"Kopiert"' 20 ||
    { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Kopiert\" notification"; }
  e2e_stop  # exit 0 within 5 s
}

start_manager
capture_then_quit
grep -qx 'owns CLIPBOARD' "$E2E_HOME/manager.log" ||
  e2e_fail "the manager was not handed the clipboard: $(cat "$E2E_HOME/manager.log")"
mapfile -t saved < <(find "$shots" -name 'Tovrin *.png')
[ "${#saved[@]}" -eq 1 ] || e2e_fail "expected one saved capture, found ${#saved[@]}"
xclip -selection clipboard -t TARGETS -o | grep -qx 'image/png' ||
  e2e_fail "after the quit the clipboard offers no image/png"
xclip -selection clipboard -t image/png -o >"$E2E_HOME/clip.png" ||
  e2e_fail "after the quit the clipboard's image/png could not be read"
cmp -s "$E2E_HOME/clip.png" "${saved[0]}" ||
  e2e_fail "the clipboard holds other bytes than the saved capture"

# A manager that takes the request and never answers.
kill "${E2E_FAKES[-1]}"
wait "${E2E_FAKES[-1]}" 2>/dev/null
start_manager --silent
capture_then_quit
grep -qx 'asked to save, not answering' "$E2E_HOME/manager.log" ||
  e2e_fail "the program did not ask the silent manager: $(cat "$E2E_HOME/manager.log")"
grep -qF 'die Zwischenablage-Verwaltung antwortete nicht' "$E2E_LOG" ||
  e2e_fail "the given-up hand-over was not logged"
echo "clipboard_manager: ok"
