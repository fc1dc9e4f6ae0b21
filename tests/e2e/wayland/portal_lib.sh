# What the Wayland portal tests share, sourced after ../lib.sh and e2e_private_home (which
# gives the run a runtime folder of its own: PipeWire stays the session's, $WL_SESSION_RUNTIME).
#   wl_private_bus             a session bus of our own that starts nothing on demand
#   wl_portal <interface>...   the real portal frontend with our test backend for those
#   wl_screencast <record> <args>... the ScreenCast portal with our backend (its record file
#                              and arguments; with --mutter the desktop's screenshots too), the
#                              store behind its restore tokens, a notification server (its
#                              record: $E2E_HOME/notifications.jsonl)
#                              and an empty folder for videos, $WL_VIDEOS, in the settings
#   wl_screen_reference <w> <h> <png>  the test backend's pattern as a picture
#   wl_dmabuf_reference <w> <h> <png>  the DMA-BUF producer's screen as a picture
#   wl_granted_screenshots     the permission store, screenshots granted
#   wl_wait_saved <n> <failure>  until <n> recordings were saved, as their notifications say
#   wl_h264_of <video> <w>x<h> <what>  the video is H.264 of that size; its ffprobe fields in
#                              $E2E_HOME/probe.txt, read by wl_field <name>
if [ -n "${WL_SESSION_RUNTIME:-}" ]; then
  export PIPEWIRE_RUNTIME_DIR=${PIPEWIRE_RUNTIME_DIR:-$WL_SESSION_RUNTIME}
fi

wl_private_bus() {
  source "$(dirname "${BASH_SOURCE[0]}")/../../../tools/private-bus.sh"
  mkdir -p "$E2E_HOME/services"
  private_bus_config "$E2E_HOME/bus.conf" "$E2E_HOME" "$E2E_HOME/services"
  # A later bus of the run must not be taken for the address of the one before.
  rm -f "$E2E_HOME/bus.addr"
  dbus-daemon --config-file="$E2E_HOME/bus.conf" --nofork --print-address=3 \
    3>"$E2E_HOME/bus.addr" >/dev/null 2>&1 &
  E2E_FAKES+=($!)
  for _ in $(seq 100); do [ -s "$E2E_HOME/bus.addr" ] && break; sleep 0.05; done
  [ -s "$E2E_HOME/bus.addr" ] || e2e_fail "the private bus did not start"
  # The desktop's own bus, also when a later bus of ours replaces the first.
  WL_DESKTOP_BUS=${WL_DESKTOP_BUS:-${DBUS_SESSION_BUS_ADDRESS:-}}
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$E2E_HOME/bus.addr")
}

# The frontend finds our backend (name org.freedesktop.impl.portal.desktop.tovrintest, started
# by the caller) through a portals folder of its own; waits until it offers the first one.
wl_portal() {  # <impl interface>...
  local interfaces="" i
  for i in "$@"; do interfaces+="$i;"; done
  mkdir -p "$E2E_HOME/portals"
  printf '[portal]\nDBusName=%s\nInterfaces=%s\nUseIn=%s\n' \
    org.freedesktop.impl.portal.desktop.tovrintest "$interfaces" \
    "${XDG_CURRENT_DESKTOP:-sway}" >"$E2E_HOME/portals/tovrintest.portal"
  XDG_DESKTOP_PORTAL_DIR=$E2E_HOME/portals /usr/libexec/xdg-desktop-portal -r \
    >"$E2E_HOME/portal.log" 2>&1 &
  E2E_FAKES+=($!)
  local offered=${1/.impl./.}
  portal_up() {
    gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
      -m org.freedesktop.DBus.Properties.Get "$offered" version >/dev/null 2>&1
  }
  for _ in $(seq 200); do portal_up && break; sleep 0.05; done
  portal_up || { cat "$E2E_HOME/portal.log"; e2e_fail "the portal offers no $offered"; }
}

# The colour bars the test backend sends, as one PNG: what a first frame must show.
# The store behind the portal's permissions, with screenshots granted as for a user who once
# said yes: the program then asks no access question, and lends no window of its own the focus
# for one (which would change how the focused window looks in the picture).
wl_granted_screenshots() {
  /usr/libexec/xdg-permission-store -r >"$E2E_HOME/permission-store.log" 2>&1 &
  E2E_FAKES+=($!)
  local granted=
  for _ in $(seq 200); do
    gdbus call --session -d org.freedesktop.impl.portal.PermissionStore \
      -o /org/freedesktop/impl/portal/PermissionStore \
      -m org.freedesktop.impl.portal.PermissionStore.SetPermission \
      screenshot true screenshot '' "['yes']" >/dev/null 2>&1 && { granted=1; break; }
    sleep 0.05
  done
  [ -n "$granted" ] || e2e_fail "the screenshot permission could not be granted"
}

wl_screen_reference() {  # <width> <height> <out.png>
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=smpte ! \
    "video/x-raw,format=RGB,width=$1,height=$2" ! pngenc ! filesink location="$3" ||
    e2e_fail "no reference picture of the stream"
}

# B = x mod 256, G = y mod 256, R = 0x40: tests/fakes/dmabuf_producer.cpp's screen.
wl_dmabuf_reference() {  # <width> <height> <out.png>
  /usr/bin/python3 -c '
import sys
width, height, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
row = lambda y: b"".join(bytes((0x40, y % 256, x % 256)) for x in range(width))
with open(out, "wb") as f:
    f.write(b"P6 %d %d 255\n" % (width, height))
    f.writelines(row(y) for y in range(height))' "$1" "$2" "$E2E_HOME/dmabuf-screen.ppm" &&
    convert "$E2E_HOME/dmabuf-screen.ppm" "$3" || e2e_fail "no reference picture of the DMA-BUF screen"
}

wl_screencast() {  # <record file> <backend args>...
  /usr/libexec/xdg-permission-store -r >"$E2E_HOME/permission-store.log" 2>&1 &
  E2E_FAKES+=($!)
  e2e_fake "$1" screencast_portal.py "$@"
  if [ "$2" = --mutter ]; then
    # The desktop's own screenshots too, for the overlay of a region recording.
    wl_portal org.freedesktop.impl.portal.ScreenCast org.freedesktop.impl.portal.Screenshot \
      org.freedesktop.impl.portal.Access
  else
    wl_portal org.freedesktop.impl.portal.ScreenCast
  fi
  e2e_fake "$E2E_HOME/notifications.jsonl" notification_daemon.py "$E2E_HOME/notifications.jsonl"
  WL_VIDEOS=$E2E_HOME/videos
  mkdir -p "$WL_VIDEOS"
  e2e_settings "\"saveFolder\": \"$WL_VIDEOS\""
}

wl_wait_saved() {  # <count> <failure text>
  local notes=$E2E_HOME/notifications.jsonl
  for _ in $(seq 400); do
    [ "$(grep -c "Bildschirmaufnahme gesichert" "$notes" 2>/dev/null)" -ge "$1" ] && return 0
    e2e_check_alive
    sleep 0.1
  done
  cat "$E2E_HOME/out.txt" "$notes"
  e2e_fail "$2"
}

wl_h264_of() {  # <video> <width>x<height> <what>
  ffprobe -v error -count_frames -select_streams v:0 -show_entries \
    stream=codec_name,width,height,nb_read_frames:format=duration -of default=nw=1 "$1" \
    >"$E2E_HOME/probe.txt" || e2e_fail "ffprobe cannot read $3"
  [ "$(wl_field codec_name),$(wl_field width)x$(wl_field height)" = "h264,$2" ] ||
    e2e_fail "$3: $(cat "$E2E_HOME/probe.txt")"
}
wl_field() { sed -n "s/^$1=//p" "$E2E_HOME/probe.txt"; }
