#!/usr/bin/env bash
# The program starts into the tray with no window, stays running, and SIGTERM ends it cleanly
# without leaving web processes behind. A start that cannot build the application exits with 1.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_private_home

e2e_start "$program"
sleep 3
kill -0 "$E2E_PID" 2>/dev/null || { cat "$E2E_HOME/out.txt"; e2e_fail "the program did not stay running"; }
for _ in $(seq 100); do [ -f "$E2E_LOG" ] && [ -n "$(e2e_web_children "$E2E_PID")" ] && break; sleep 0.1; done
[ -f "$E2E_LOG" ] || e2e_fail "no log file at $E2E_LOG"
children=$(e2e_web_children "$E2E_PID")
[ -n "$children" ] || e2e_fail "no warm web process was started"
if xdotool search --onlyvisible --pid "$E2E_PID" >/dev/null 2>&1; then
  e2e_fail "a window is visible after start"
fi

kill -TERM "$E2E_PID"
for _ in $(seq 50); do kill -0 "$E2E_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$E2E_PID" 2>/dev/null && e2e_fail "SIGTERM did not end the program within 5 s"
wait "$E2E_PID"
status=$?
E2E_PID=
[ "$status" -eq 0 ] || e2e_fail "exit status $status after SIGTERM"
# Web processes notice the closed connection and end on their own.
for pid in $children; do
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && e2e_fail "web process $pid outlived the program by 5 s"
done

# Without a display the application cannot be built: one error record, status 1.
env -u DISPLAY "$program" >"$E2E_HOME/nodisplay.txt" 2>&1
status=$?
[ "$status" -eq 1 ] || e2e_fail "a failed start exited with $status, not 1"
grep -qF "App konnte nicht starten: " "$E2E_HOME/nodisplay.txt" "$E2E_LOG" ||
  e2e_fail "no 'App konnte nicht starten' record"
echo "start_stop: ok"
