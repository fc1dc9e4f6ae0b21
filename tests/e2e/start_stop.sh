#!/usr/bin/env bash
# First start: the welcome window opens and the settings file is written with welcomeShown
# true. Second start: the program lives in the tray with no window. SIGTERM ends it cleanly
# without leaving web processes behind, also when it comes right after the start. A start that cannot build the application exits 1.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_private_home
settings=$E2E_SETTINGS

# Waits until the program runs with its warm web process and its log; fails otherwise.
started() {
  for _ in $(seq 150); do
    [ -f "$E2E_LOG" ] && [ -n "$(e2e_web_children "$E2E_PID")" ] && return 0
    kill -0 "$E2E_PID" 2>/dev/null || break
    sleep 0.1
  done
  cat "$E2E_HOME/out.txt"
  e2e_fail "the program did not start (log file, warm web process)"
}

# Ends the program with SIGTERM; it must exit 0 within 5 s and take its web processes along.
terminate() {
  local children
  children=$(e2e_web_children "$E2E_PID")
  e2e_stop
  # Web processes notice the closed connection and end on their own.
  for pid in $children; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && e2e_fail "web process $pid outlived the program by 5 s"
  done
}

visible_windows() { xdotool search --onlyvisible --pid "$E2E_PID" 2>/dev/null; }

# First start.
e2e_start "$program"
started
for _ in $(seq 100); do [ -n "$(visible_windows)" ] && break; sleep 0.1; done
[ "$(xdotool getwindowname "$(visible_windows | head -n1)" 2>/dev/null)" = "Willkommen bei Tovrin" ] ||
  e2e_fail "the first start did not show the welcome window"
grep -q '"welcomeShown": true' "$settings" || e2e_fail "settings without welcomeShown true"
terminate

# Second start: no window at all.
e2e_start "$program"
started
sleep 1
[ -z "$(visible_windows)" ] || e2e_fail "a window is visible after the second start"
terminate

# SIGTERM as soon as the program holds it, long before the start is done: it waits for the quit
# path, still exit 0.
e2e_start "$program"
e2e_stop

# The same at the first moment the signal is held, without e2e_stop's 0.1 s poll: threads that
# the libraries start before main (WebKit's allocator) must not take it with its default action.
# A program that has ended stays a zombie until it is waited for: kill -0 still finds it.
running() { [ -e "/proc/$1" ] && [ "$(awk '/^State:/ {print $2}' "/proc/$1/status" 2>/dev/null)" != Z ]; }
for _ in $(seq 5); do
  e2e_start "$program"
  until e2e_takes_sigterm "$E2E_PID"; do running "$E2E_PID" || break; done
  kill -TERM "$E2E_PID"
  for _ in $(seq 100); do running "$E2E_PID" || break; sleep 0.1; done
  if running "$E2E_PID"; then
    tail -n 40 "$E2E_HOME/out.txt"
    e2e_fail "a SIGTERM at the start's first moment did not end the program within 10 s"
  fi
  wait "$E2E_PID"
  status=$?
  E2E_PID=
  [ "$status" -eq 0 ] || e2e_fail "exit status $status after a SIGTERM at the start's first moment"
done

# Without a display the application cannot be built: one error record, status 1.
env -u DISPLAY "$program" >"$E2E_HOME/nodisplay.txt" 2>&1
status=$?
[ "$status" -eq 1 ] || e2e_fail "a failed start exited with $status, not 1"
grep -qF "App konnte nicht starten: " "$E2E_HOME/nodisplay.txt" ||
  e2e_fail "no 'App konnte nicht starten' record"
echo "start_stop: ok"
