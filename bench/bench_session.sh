# Shared by the latency benchmarks, sourced inside their private X session (after
# tests/e2e/lib.sh and e2e_private_home).

# Shows the screen-like fixture as the root background, stretched to the whole screen:
# ui4k.png when the monitors are wider than 1920 px, else ui1080.png (a flat screen compresses
# far faster than a real one).   bench_background <monitor width>
bench_background() {
  local here size screens fixture
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  size=$(xdpyinfo | awk '/dimensions:/ {print $2}')
  for screens in "$here/../../shared/fixtures/screens" "$here/../../../shared/fixtures/screens"; do
    [ -d "$screens" ] && break
  done
  fixture=$screens/ui1080.png
  [ "$1" -gt 1920 ] && fixture=$screens/ui4k.png
  [ -f "$fixture" ] || e2e_fail "no screen fixture at $fixture"
  display -window root -resize "$size!" "$fixture"  # sets the background; its status says nothing
  [ "$(import -window root -format '%k' info:)" -gt 100 ] || e2e_fail "the background was not set"
  echo "background: $(basename "$fixture")"
}

# Starts the program with copy on, save and show off, the given hotkeys and a fake
# notification server.   bench_start <program> <hotkeys JSON object>
bench_start() {
  local notes=$E2E_HOME/notifications.jsonl
  e2e_fake "$notes" notification_daemon.py "$notes"
  e2e_settings "$(e2e_after_capture false true false)" "\"hotkeys\": $2"
  e2e_start "$1"
}
