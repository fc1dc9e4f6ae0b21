#!/usr/bin/env bash
# One running program per session: a later start hands what it was given to the running program
# over the session bus and ends with 0: an image opens in the running program's editor, no
# argument opens its settings, --action runs the action there; with none running, --action
# starts the program and runs it. A wrong option or id ends with 2 and the valid ids, --help
# with 0. The running program refuses what is no action id or readable regular file. Two starts
# at once leave one program. A launcher's activation token goes with the action to the running
# program, which brings its window to the front with it.
source "$(dirname "$0")/lib.sh"
program=$1
fixtures=$(cd "$(dirname "$0")/../fixtures/image" && pwd)
e2e_saving_home shots "$(e2e_after_capture false true true)"
shots=$E2E_SAVE_FOLDER
notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
e2e_fake "$E2E_HOME/watcher.txt" status_notifier_watcher.py "$E2E_HOME/watcher.txt"

# The processes running the program file (a readlink per process is too slow on a busy machine).
programs() {
  find /proc -mindepth 2 -maxdepth 2 -name exe -lname "$(readlink -f "$program")" 2>/dev/null |
    cut -d/ -f3
}
shots_taken() { find "$shots" -name 'Tovrin *.png' | wc -l; }
wait_shots() {  # <count>
  for _ in $(seq 200); do [ "$(shots_taken)" -ge "$1" ] && return 0; e2e_check_alive; sleep 0.1; done
  cat "$E2E_HOME/out.txt" "$notes"
  e2e_fail "$(shots_taken) captures instead of $1"
}
# Runs a later start in the foreground; sets $status, its output in $E2E_HOME/later.txt.
later() {
  timeout 90 "$program" "$@" >"$E2E_HOME/later.txt" 2>&1
  status=$?
}

# ---- the command line alone: nothing starts ----
later --action capture
[ "$status" -eq 2 ] || e2e_fail "an unknown id ended with $status"
grep -qx "tovrin: Unbekannte Aktion: capture" "$E2E_HOME/later.txt" || e2e_fail "$(cat "$E2E_HOME/later.txt")"
for id in capture-fullscreen capture-area record-cancel updates; do
  grep -qx "  $id" "$E2E_HOME/later.txt" || e2e_fail "the list lacks $id: $(cat "$E2E_HOME/later.txt")"
done
later --bogus
[ "$status" -eq 2 ] || e2e_fail "an unknown option ended with $status"
later --help
[ "$status" -eq 0 ] && grep -qx "  capture-area-t3" "$E2E_HOME/later.txt" ||
  e2e_fail "--help ended with $status: $(cat "$E2E_HOME/later.txt")"
[ -z "$(programs)" ] || e2e_fail "a program stayed after the command line was refused"
echo "command line: ok"

# ---- --action with none running: the program starts and runs the action ----
e2e_start "$program" --action capture-fullscreen
wait_shots 1
xclip -selection clipboard -t TARGETS -o | grep -qx 'image/png' || e2e_fail "no image copied"
kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program did not stay"
echo "first start with --action: ok"

# ---- later starts: handed over, each ends with 0 ----
later --action capture-fullscreen
[ "$status" -eq 0 ] || e2e_fail "--action in the running program ended with $status: $(cat "$E2E_HOME/later.txt")"
wait_shots 2
echo "--action handed over: ok"

later
[ "$status" -eq 0 ] || e2e_fail "a start without arguments ended with $status"
e2e_wait_window '^Einstellungen$' >/dev/null || e2e_fail "the running program opened no settings"
echo "no argument opens the settings: ok"

# A path relative to the later start's own folder.
(cd "$fixtures" && later gray.png && exit "$status")
status=$?
[ "$status" -eq 0 ] || e2e_fail "a start with an image ended with $status: $(cat "$E2E_HOME/later.txt")"
e2e_wait_window '^Tovrin$' >/dev/null || e2e_fail "the running program's editor did not open"
echo "an image opens in the running program: ok"

later "$E2E_HOME/missing.png"
[ "$status" -eq 1 ] || e2e_fail "a missing image ended with $status"
grep -qF "missing.png: Datei ist kein lesbares Bild" "$E2E_HOME/later.txt" ||
  e2e_fail "$(cat "$E2E_HOME/later.txt")"
# What the bus brings is checked: no other id, no path that is no readable regular file.
mkfifo "$E2E_HOME/fifo.png"
call() {  # <method> [args]
  gdbus call --session --dest org.tovrin.kelp-moor --object-path /org/tovrin/kelp_moor \
    --method "org.tovrin.kelp_moor.Program.$1" "${@:2}" 2>&1
}
for refused in "RunAction bogus" "Open b'$E2E_HOME/fifo.png'" "Open b'relative.png'" \
  "Open b'$fixtures'"; do
  # shellcheck disable=SC2086
  if out=$(call $refused); then e2e_fail "$refused was taken: $out"; fi
  [[ "$out" == *InvalidArgs* ]] || e2e_fail "$refused: $out"
done
call RunAction settings >/dev/null || e2e_fail "a valid id was refused"
# The call with platform data: a token must be one plain word; other keys are left alone.
for data in "{'activation-token': <'a b'>}" "{'activation-token': <42>}" \
  "{'activation-token': <'tok\\n'>}"; do
  if out=$(call RunActionWith settings "$data"); then e2e_fail "$data was taken: $out"; fi
  [[ "$out" == *InvalidArgs* ]] || e2e_fail "$data: $out"
done
for data in "{}" "{'activation-token': <'tok_1'>, 'later-key': <1>}"; do
  call RunActionWith settings "$data" >/dev/null || e2e_fail "$data was refused"
done
[ "$(programs)" = "$E2E_PID" ] || e2e_fail "programs running: $(programs | tr '\n' ' ')"
echo "refusals: ok"

# ---- a launcher's token travels with the action and reaches the desktop ----
# X11 launchers hand a startup id; the running program's windows carry it on their leader.
settings=$(e2e_wait_window '^Einstellungen$') || e2e_fail "no settings window"
leader=$(xprop -id "$settings" WM_CLIENT_LEADER | grep -o '0x[0-9a-f]*$')
[ -n "$leader" ] || e2e_fail "the settings window names no leader"
startup_id() { xprop -id "$leader" _NET_STARTUP_ID 2>/dev/null | sed -n 's/.* = "\(.*\)"$/\1/p'; }
for id in tovrin-launch-1_TIME4242 tovrin-launch-2_TIME4343; do
  DESKTOP_STARTUP_ID=$id later --action settings
  [ "$status" -eq 0 ] ||
    e2e_fail "--action with a startup id ended with $status: $(cat "$E2E_HOME/later.txt")"
  for _ in $(seq 100); do [ "$(startup_id)" = "$id" ] && break; sleep 0.1; done
  [ "$(startup_id)" = "$id" ] || e2e_fail "the startup id is '$(startup_id)', not $id"
done
# A token that is no plain word stays behind; the action runs all the same.
DESKTOP_STARTUP_ID="not plain" later --action settings
[ "$status" -eq 0 ] || e2e_fail "--action with a bad startup id ended with $status"
call RunAction settings >/dev/null || e2e_fail "the program stopped answering"
[ "$(startup_id)" = tovrin-launch-2_TIME4343 ] || e2e_fail "a bad token reached the desktop: $(startup_id)"
echo "launch token handed over: ok"
e2e_stop

# ---- two starts at once: one program ----
"$program" >"$E2E_HOME/a.txt" 2>&1 &
a=$!
"$program" >"$E2E_HOME/b.txt" 2>&1 &
b=$!
E2E_FAKES+=("$a" "$b")
for _ in $(seq 300); do
  { ! kill -0 "$a" 2>/dev/null || ! kill -0 "$b" 2>/dev/null; } && break
  sleep 0.1
done
alive=$(programs)
[ "$(echo "$alive" | wc -w)" -eq 1 ] || e2e_fail "programs running after two starts: $alive"
for pid in "$a" "$b"; do
  if [ "$pid" != "$alive" ]; then
    wait "$pid"
    ended=$?
    [ "$ended" -eq 0 ] || e2e_fail "the later of two starts ended with $ended"
  fi
done
E2E_PID=$alive
e2e_wait_window '^Einstellungen$' >/dev/null || e2e_fail "the later start opened no settings"
e2e_stop
echo "two starts at once: ok"
echo "one_program: ok"
