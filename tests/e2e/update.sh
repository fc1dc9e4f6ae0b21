#!/usr/bin/env bash
# The update in the real program: a copy of the probe in a temp folder finds 0.4.1 on the
# loopback HTTPS server 1 s after start, logs it, announces it once and names it in the tray;
# the tray item opens the Updates tab, which installs at once: the copy is replaced by the
# payload, which runs under the same PID with the original arguments and no inherited socket,
# and no web process is left. A tampered payload leaves the copy intact and running. A signed
# payload that ends before its setup is done brings the previous copy back: put back in its
# place, started again with the same arguments, and it tells of the failure.
#   update.sh <probe> <payload> <update-sign> <https_server.py>
source "$(dirname "$0")/lib.sh"
probe=$1 payload=$2 sign=$3 server=$4
e2e_private_home
e2e_settings '"autoUpdateCheck": true'

https=$E2E_HOME/https
mkdir -p "$https"
python3 "$server" start "$https" || e2e_fail "the HTTPS server did not start"
back=
stop_server() {
  [ -z "$back" ] || kill -KILL "$back" 2>/dev/null
  python3 "$server" stop "$https"
  e2e_cleanup
}
trap stop_server EXIT
port=$(cat "$https/port")
pubkey=$("$sign" keygen --secret "$E2E_HOME/release.key")

serve_release() {  # <payload file> <signed file> [route, default file]
  cp "$1" "$https/files/payload"
  local signature
  signature=$("$sign" sign --secret "$E2E_HOME/release.key" --version 0.4.1 "$2")
  printf '{"version":"0.4.1","platforms":{"linux-x86_64":{"url":"https://127.0.0.1:%s/%s/payload","signature":"%s"}}}' \
    "$port" "${3:-file}" "$signature" >"$https/files/latest.json"
}

app=$E2E_HOME/app
mkdir -p "$app"
cp "$probe" "$app/tovrin"
export TOVRIN_TEST_UPDATE_ENDPOINT="https://127.0.0.1:$port/file/latest.json"
export TOVRIN_TEST_UPDATE_PUBKEY=$pubkey
export TOVRIN_TEST_UPDATE_CA=$https/ca.pem
export TOVRIN_TEST_UPDATE_FIRST_DELAY=1
export TOVRIN_PAYLOAD_OUT=$E2E_HOME/payload.txt

notes=$E2E_HOME/notes.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
registered=$E2E_HOME/watcher.txt
e2e_fake "$registered" status_notifier_watcher.py "$registered"

offer="Update auf Version 0.4.1 installieren …"
found_and_offered() {
  e2e_wait_for_text "$E2E_HOME/out.txt" "Neue Version 0.4.1 gefunden" 20 || {
    cat "$E2E_LOG" "$E2E_HOME/out.txt"
    e2e_fail "no update found"
  }
  e2e_tray_connect "$registered" || { cat "$E2E_HOME/out.txt"; e2e_fail "no tray item"; }
  for _ in $(seq 300); do e2e_tray_layout | grep -qF "$offer" && return 0; sleep 0.1; done
  e2e_tray_layout
  e2e_fail "the tray does not offer 0.4.1"
}

# ---- a tampered payload: refused, the copy stays and runs ----
cp "$payload" "$E2E_HOME/tampered"
printf 'x' >>"$E2E_HOME/tampered"
serve_release "$E2E_HOME/tampered" "$payload"
e2e_start "$app/tovrin" /no/such/startup.png
found_and_offered
e2e_tray_click "$offer"
# A refused install shows its text in the panel only: wait until the payload went whole, and
# let the quit (which waits for an install under way) show that the refusal has happened.
for _ in $(seq 300); do [ -e "$https/files/payload.served" ] && break; e2e_check_alive; sleep 0.1; done
[ -e "$https/files/payload.served" ] || e2e_fail "the tampered payload was not downloaded"
e2e_stop 30
cmp -s "$probe" "$app/tovrin" || e2e_fail "the copy changed after a tampered download"
[ "$(ls -A "$app")" = "tovrin" ] || e2e_fail "a temp file was left: $(ls -A "$app")"
[ ! -e "$TOVRIN_PAYLOAD_OUT" ] || e2e_fail "the tampered payload ran"

# Waits up to 30 s for the program's folder to hold the program alone.
only_the_program() {
  for _ in $(seq 300); do [ "$(ls -A "$app")" = "tovrin" ] && return 0; sleep 0.1; done
  e2e_fail "a temp file was left: $(ls -A "$app")"
}

# ---- a signed payload that cannot start: the previous copy comes back ----
: >"$notes"
: >"$registered"
serve_release "$payload" "$payload"
e2e_start env TOVRIN_PAYLOAD_FAILS=1 "$app/tovrin" /no/such/startup.png
found_and_offered
e2e_tray_click "$offer"
e2e_wait_for_text "$TOVRIN_PAYLOAD_OUT" "pid" 30 || e2e_fail "the installed payload did not run"
wait "$E2E_PID"
E2E_PID=
failed="Das Update konnte nicht installiert werden: the new version ended before it had started"
e2e_wait_for_text "$E2E_HOME/out.txt" "$failed" 30 || {
  cat "$E2E_HOME/out.txt"
  e2e_fail "the previous copy did not come back and tell"
}
for p in /proc/[0-9]*; do
  [ "$(readlink "$p/exe" 2>/dev/null)" = "$app/tovrin" ] && back=${p#/proc/}
done
[ -n "$back" ] || e2e_fail "the previous copy is not running"
tr '\0' ' ' <"/proc/$back/cmdline" | grep -qx "$app/tovrin /no/such/startup.png " ||
  e2e_fail "the previous copy got other arguments: $(tr '\0' ' ' <"/proc/$back/cmdline")"
cmp -s "$probe" "$app/tovrin" || e2e_fail "the previous copy is not back in its place"
only_the_program
for _ in $(seq 300); do grep -qF "\"body\": \"$failed" "$notes" && break; sleep 0.1; done
grep -qF "\"body\": \"$failed" "$notes" || { cat "$notes"; e2e_fail "the failure was not shown"; }
kill -TERM "$back"
for _ in $(seq 300); do kill -0 "$back" 2>/dev/null || break; sleep 0.1; done
kill -0 "$back" 2>/dev/null && e2e_fail "the previous copy did not end on SIGTERM"
back=
rm -f "$TOVRIN_PAYLOAD_OUT"

# ---- SIGTERM while the signed payload downloads: the quit waits for the installation, then
# puts the previous copy back and ends with 0 instead of restarting ----
: >"$notes"
: >"$registered"
rm -f "$https/files/payload.sent" "$https/files/payload.go"
serve_release "$payload" "$payload" held
e2e_start "$app/tovrin" /no/such/startup.png
found_and_offered
e2e_tray_click "$offer"
for _ in $(seq 300); do [ -e "$https/files/payload.sent" ] && break; e2e_check_alive; sleep 0.1; done
[ -e "$https/files/payload.sent" ] || e2e_fail "the download did not begin"
kill -TERM "$E2E_PID"
touch "$https/files/payload.go"
e2e_wait_exit 30 "a quit during the installation"
[ ! -e "$TOVRIN_PAYLOAD_OUT" ] || e2e_fail "the payload ran after a quit"
cmp -s "$probe" "$app/tovrin" || e2e_fail "the previous copy was not put back"
only_the_program
grep -qF "vorherige Version zurückgelegt" "$E2E_HOME/out.txt" || {
  cat "$E2E_HOME/out.txt"
  e2e_fail "the installation did not finish during the quit"
}

# ---- the signed payload: installed and run in place ----
: >"$notes"
: >"$registered"
serve_release "$payload" "$payload"
e2e_start "$app/tovrin" /no/such/startup.png
pid=$E2E_PID
found_and_offered
[ "$(grep -c '"summary": "Update f' "$notes")" -eq 1 ] || {
  cat "$notes"
  e2e_fail "not exactly one notification"
}
web=$(e2e_web_children "$pid")
[ -n "$web" ] || e2e_fail "no web process to watch"
e2e_tray_click "$offer"
e2e_wait_for_text "$TOVRIN_PAYLOAD_OUT" "pid" 30 || {
  cat "$E2E_LOG"
  e2e_fail "the installed payload did not run"
}
wait "$E2E_PID"
E2E_PID=
cmp -s "$payload" "$app/tovrin" || e2e_fail "the copy is not the payload"
only_the_program
grep -qx "pid $pid" "$TOVRIN_PAYLOAD_OUT" || e2e_fail "another PID: $(cat "$TOVRIN_PAYLOAD_OUT")"
[ "$(grep '^arg ' "$TOVRIN_PAYLOAD_OUT")" = "arg /no/such/startup.png" ] ||
  e2e_fail "other arguments: $(cat "$TOVRIN_PAYLOAD_OUT")"
if grep -E '^fd ([3-9]|[1-9][0-9]+) ' "$TOVRIN_PAYLOAD_OUT"; then
  e2e_fail "descriptors were inherited"
fi
alive() { for p in $web; do kill -0 "$p" 2>/dev/null && return 0; done; return 1; }
for _ in $(seq 300); do alive || break; sleep 0.1; done
! alive || e2e_fail "a web process of the replaced program is left"
echo "update: ok"
