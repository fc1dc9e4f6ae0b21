#!/usr/bin/env bash
# Smoke test of the whole chain in the real program: an image named on the command line
# becomes the current shot, the editor window opens, its page fetches the shot's PNG over the
# command channel and shows it. Checked on the window's pixels.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_private_home
e2e_settings
image=$E2E_HOME/magenta.png
convert -size 400x300 xc:'#ff00ff' "$image"

e2e_start "$program" "$image"
window=$(e2e_wait_window '^Tovrin$')
[ -n "$window" ] || { cat "$E2E_HOME/out.txt"; e2e_fail "the editor did not open"; }

# The page shows the image at its natural size: 400 × 300 magenta pixels in the window, less
# the few that the canvas's rounded corners (4 px) cut off.
shown=0
for _ in $(seq 100); do
  import -window "$window" "$E2E_HOME/editor.png" 2>/dev/null
  shown=$(convert "$E2E_HOME/editor.png" -fill black +opaque '#ff00ff' -fill white -opaque '#ff00ff' \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)
  [ "$shown" -ge 119900 ] && break
  sleep 0.1
done
[ "$shown" -ge 119900 ] || e2e_fail "the editor shows $shown image pixels, not 120000"
e2e_stop
echo "editor_smoke: ok"
