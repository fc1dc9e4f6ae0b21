#!/usr/bin/env bash
# The first start greets with the welcome window: "Fertig" destroys it; "Einstellungen" opens
# the settings and closes it. The tray's update item opens a settings window not yet made on
# its Updates tab. Windows ask for a dark frame and carry the program's icon. The main process
# loads no software GL driver.
source "$(dirname "$0")/lib.sh"
program=$1

wait_gone() {  # window id: destroyed, not only unmapped
  for _ in $(seq 100); do xwininfo -id "$1" >/dev/null 2>&1 || return 0; sleep 0.1; done
  return 1
}
# Places in the fixed 520 × 500 layout, the pointer leaving again afterwards.
settings_button=(145 418); done_button=(398 418)
click_at() { xdotool mousemove --window "$1" "$2" "$3" click 1 mousemove --window "$1" 515 5; }

first_start() {
  e2e_private_home
  registered=$E2E_HOME/watcher.txt
  e2e_fake "$registered" status_notifier_watcher.py "$registered"
  e2e_start "$program"
  welcome=$(e2e_wait_window '^Willkommen bei Tovrin$') || {
    cat "$E2E_HOME/out.txt"
    e2e_fail "the first start showed no welcome window"
  }
  size=$(xwininfo -id "$welcome" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  [ "$size" = 520x500 ] || e2e_fail "the welcome window is $size, not 520x500"
  # A dark frame, and the program's own icon as every window's default.
  xprop -id "$welcome" _GTK_THEME_VARIANT | grep -qF '= "dark"' ||
    e2e_fail "the welcome window asks for no dark frame: $(xprop -id "$welcome" _GTK_THEME_VARIANT)"
  xprop -id "$welcome" _NET_WM_ICON | grep -qF 'Icon (32 x 32)' ||
    e2e_fail "the welcome window has no 32 x 32 icon"
  # The page has drawn once the primary button's light border is there.
  e2e_wait_pixel "$welcome" 283 403 F7F8F8 || e2e_fail "the welcome page was not drawn"
  # Without acceleration nothing in the main process draws with GL: neither GDK's probe nor
  # the web context's loads the software GL driver there (the web process has its own).
  gl=$(grep -oE '[^/]*(libLLVM|swrast_dri|libEGL_mesa|libGLX_mesa)[^/]*$' "/proc/$E2E_PID/maps" | sort -u)
  [ -z "$gl" ] || e2e_fail "the main process loaded the software GL driver: $gl"
}

first_start
click_at "$welcome" "${done_button[@]}"
wait_gone "$welcome" || e2e_fail "Fertig did not destroy the welcome window"
grep -qF '"welcomeShown": true' "$E2E_SETTINGS" || e2e_fail "welcomeShown was not saved"

# No settings window exists yet: the update item creates it on Updates.
e2e_tray_connect "$registered" || e2e_fail "no tray item"
e2e_tray_click "Nach Updates suchen …"
settings=$(e2e_wait_window '^Einstellungen$') || e2e_fail "the update item opened no settings window"
e2e_wait_pixel "$settings" 20 132 23252A || e2e_fail "the new settings window is not on Updates"
e2e_stop
e2e_cleanup
trap - EXIT

first_start
click_at "$welcome" "${settings_button[@]}"
settings=$(e2e_wait_window '^Einstellungen$') || e2e_fail "Einstellungen opened no settings window"
e2e_wait_pixel "$settings" 20 30 23252A || e2e_fail "the settings window is not on Allgemein"
wait_gone "$welcome" || e2e_fail "the welcome window stayed after Einstellungen"
e2e_stop
echo "welcome: ok"
