#!/usr/bin/env bash
# Runs a command inside a private headless Wayland desktop with its portals:
#   sway   wlroots with the pixman renderer, pipewire, wireplumber, xdg-desktop-portal with its
#          -wlr and -gtk backends
#   gnome  gnome-shell --headless with a stand-in logind (python3-dbusmock) on a private system
#          bus, pipewire, wireplumber, xdg-desktop-portal with its -gnome backend; the
#          screenshot permission is granted up front, as a user who once said yes has it
#   kde    kwin_wayland --virtual (which keeps the global shortcuts itself), pipewire,
#          wireplumber, xdg-desktop-portal with its -kde backend
# Each gets its own runtime folder, session bus and home. The desktop runs as an unprivileged
# user (sway refuses root); the command runs as the caller, with the session's variables and
# TOVRIN_SESSION_RUN, a wrapper that runs a command as the desktop's user inside the session
# (itself when the caller is that user). Every process started here, and every peer of the
# private buses, is stopped by PID afterwards; the command's exit status is returned.
#   tools/wayland-session.sh --desktop sway|gnome|kde [--size WxH] [--user UID] -- command args...
set -u
desktop=sway
size=1920x1080
user=65534
while [ $# -gt 0 ]; do
  case "$1" in
    --desktop) desktop=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --user) user=$2; shift 2 ;;
    --inner) inner=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
case "$desktop" in sway | gnome | kde) ;; *) echo "unknown desktop: $desktop" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)

# Waits up to $2 seconds for the command to succeed; false when it never did.
wait_until() {  # <seconds> <command...>
  local deadline=$((SECONDS + $1))
  shift
  until "$@" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# ---- inside: the desktop's user, in the session folder $inner ----------------------------
if [ -n "${inner:-}" ]; then
  W=$inner
  export HOME=$W/home XDG_RUNTIME_DIR=$W/run XDG_CONFIG_HOME=$W/home/.config
  export XDG_DATA_HOME=$W/home/.local/share XDG_CACHE_HOME=$W/home/.cache
  export XDG_SESSION_TYPE=wayland NO_AT_BRIDGE=1 GTK_A11Y=none
  log=$W/log
  pids=()
  bus_peers() {  # <bus address>: the PIDs of every connection on that bus but our own
    /usr/bin/python3 - "$1" <<'PY' 2>/dev/null
import sys
from gi.repository import Gio, GLib
bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
    Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
call = lambda method, args: bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", method, args, None,
                                          Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
for name in call("ListNames", None):
    if name.startswith(":") and name != bus.get_unique_name():
        try:
            print(call("GetConnectionUnixProcessID", GLib.Variant("(s)", (name,))))
        except GLib.Error:
            pass
PY
  }
  cleanup() {
    trap '' INT TERM  # a second signal must not cut the cleanup short
    local peers=() bus
    # Services the buses started on demand are peers of them: ours too.
    for bus in "${DBUS_SESSION_BUS_ADDRESS:-}" "${DBUS_SYSTEM_BUS_ADDRESS:-}"; do
      [ -n "$bus" ] && peers+=($(bus_peers "$bus"))
    done
    for pid in "${peers[@]}"; do kill "$pid" 2>/dev/null; done
    for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    sleep 0.2
    for pid in "${peers[@]}" "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  }
  trap cleanup EXIT
  trap 'exit 1' INT TERM
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$log"
  chmod 700 "$XDG_RUNTIME_DIR"

  # The buses start only what the service files in $W/<bus>-services name: the portals and
  # stores below, never a service installed on the machine (a notification daemon there would
  # take the name a fake of ours claims).
  source "$here/private-bus.sh"
  start_bus() {  # <name>: a private bus; prints nothing, sets $bus_address
    mkdir -p "$W/$1-services"
    private_bus_config "$W/$1.conf" "$W" "$W/$1-services"
    dbus-daemon --config-file="$W/$1.conf" --nofork --print-address=3 --print-pid=4 \
      3>"$W/$1.addr" 4>"$W/$1.pid" >"$log/$1.log" 2>&1 &
    pids+=($!)
    wait_until 10 test -s "$W/$1.addr" || { echo "$1 bus did not start" >&2; exit 1; }
    bus_address=$(head -n1 "$W/$1.addr")
  }
  services=$W/session-services
  mkdir -p "$services"
  private_bus_service "$services" org.freedesktop.portal.Desktop /usr/libexec/xdg-desktop-portal
  private_bus_service "$services" org.freedesktop.portal.Documents /usr/libexec/xdg-document-portal
  private_bus_service "$services" org.freedesktop.impl.portal.PermissionStore \
    /usr/libexec/xdg-permission-store
  private_bus_service "$services" org.freedesktop.impl.portal.desktop.gtk \
    /usr/libexec/xdg-desktop-portal-gtk
  if [ "$desktop" = sway ]; then
    private_bus_service "$services" org.freedesktop.impl.portal.desktop.wlr \
      /usr/libexec/xdg-desktop-portal-wlr
  elif [ "$desktop" = gnome ]; then
    private_bus_service "$services" org.freedesktop.impl.portal.desktop.gnome \
      /usr/libexec/xdg-desktop-portal-gnome
  else
    private_bus_service "$services" org.freedesktop.impl.portal.desktop.kde \
      /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
  fi
  # The shell's and the portals' settings keep what they are told.
  private_bus_service "$services" ca.desrt.dconf /usr/libexec/dconf-service
  start_bus session
  export DBUS_SESSION_BUS_ADDRESS=$bus_address
  has_name() { gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner "$1" | grep -q true; }

  width=${size%x*} height=${size#*x}
  if [ "$desktop" = sway ]; then
    export XDG_CURRENT_DESKTOP=sway
    mkdir -p "$XDG_CONFIG_HOME/sway" "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr"
    cat >"$XDG_CONFIG_HOME/sway/config" <<EOF
output HEADLESS-1 mode --custom ${width}x${height} position 0 0 bg #336699 solid_color
xwayland disable
default_border none
EOF
    printf '[screencast]\noutput_name=HEADLESS-1\nchooser_type=none\n' \
      >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config"
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
      sway -c "$XDG_CONFIG_HOME/sway/config" >"$log/sway.log" 2>&1 &
    pids+=($!)
    socket_of() { ls "$XDG_RUNTIME_DIR" | grep -E '^wayland-[0-9]+$' | head -n1; }
    has_socket() { [ -n "$(socket_of)" ]; }
    wait_until 20 has_socket || { echo "sway did not start" >&2; exit 1; }
    export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/$(socket_of)
    export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -n1)
    wait_until 20 swaymsg -t get_outputs -r >/dev/null || { echo "sway does not answer" >&2; exit 1; }
  elif [ "$desktop" = kde ]; then
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    # The installed kwin_wayland carries a file capability (cap_sys_resource) that an
    # unprivileged user in a container may not gain, so exec refuses it; a copy carries none.
    mkdir -p "$W/bin"
    cp /usr/bin/kwin_wayland "$W/bin/kwin_wayland"
    # It lends its fake-input protocol only to programs a desktop file vouches for: the tests'
    # input device (tests/fakes/kwin_fake_input.cpp) has none, so this session lifts the check.
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$W/bin/kwin_wayland" --virtual --width "$width" \
      --height "$height" --socket kde-wayland --no-lockscreen >"$log/kwin.log" 2>&1 &
    pids+=($!)
    wait_until 30 test -S "$XDG_RUNTIME_DIR/kde-wayland" ||
      { tail -n 30 "$log/kwin.log" >&2; exit 1; }
    export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/kde-wayland
    wait_until 30 has_name org.kde.KWin || { tail -n 30 "$log/kwin.log" >&2; exit 1; }
    # The portal's dialogs need the workspace's dialog frame, which comes only with the whole
    # Plasma workspace (and systemd): a stand-in of ours.
    export QML2_IMPORT_PATH=$here/../tests/fakes/qml
    # The portal writes its pictures into the user's Pictures folder, which a login makes.
    mkdir -p "$HOME/Pictures"
  else
    export XDG_CURRENT_DESKTOP=GNOME
    # gnome-shell asks logind on the system bus
    start_bus system
    export DBUS_SYSTEM_BUS_ADDRESS=$bus_address
    /usr/bin/python3 -m dbusmock --system --template logind >"$log/logind.log" 2>&1 &
    pids+=($!)
    wait_until 20 sh -c 'gdbus call --system -d org.freedesktop.DBus -o /org/freedesktop/DBus \
      -m org.freedesktop.DBus.NameHasOwner org.freedesktop.login1 | grep -q true' ||
      { echo "no stand-in logind" >&2; exit 1; }
    # Its one-time note that a session without GDM has no screen lock counts as seen.
    mkdir -p "$XDG_DATA_HOME/gnome-shell"
    touch "$XDG_DATA_HOME/gnome-shell/lock-warning-shown"
    gnome-shell --headless --wayland --no-x11 --wayland-display gnome-wayland \
      --virtual-monitor "$size" >"$log/gnome-shell.log" 2>&1 &
    pids+=($!)
    wait_until 60 has_name org.gnome.Shell.Screenshot ||
      { tail -n 30 "$log/gnome-shell.log" >&2; exit 1; }
    export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/gnome-wayland
    # The shell starts in its overview, which hides the windows: leave it, as a user would.
    shell_property() {  # <name> [value]
      if [ $# -gt 1 ]; then
        gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
          -m org.freedesktop.DBus.Properties.Set org.gnome.Shell "$1" "$2" >/dev/null
      else
        gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
          -m org.freedesktop.DBus.Properties.Get org.gnome.Shell "$1"
      fi
    }
    overview_left() { shell_property OverviewActive '<false>' && shell_property OverviewActive |
      grep -q false; }
    wait_until 20 overview_left || { echo "the shell stays in its overview" >&2; exit 1; }
  fi

  # Services the bus starts on demand see the desktop through its activation environment.
  dbus-update-activation-environment HOME WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR \
    XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_SESSION_TYPE NO_AT_BRIDGE GTK_A11Y \
    ${KDE_FULL_SESSION:+KDE_FULL_SESSION KDE_SESSION_VERSION QML2_IMPORT_PATH} \
    ${SWAYSOCK:+SWAYSOCK} ${DBUS_SYSTEM_BUS_ADDRESS:+DBUS_SYSTEM_BUS_ADDRESS}
  pipewire >"$log/pipewire.log" 2>&1 &
  pids+=($!)
  wait_until 20 test -S "$XDG_RUNTIME_DIR/pipewire-0" || { echo "pipewire did not start" >&2; exit 1; }
  wireplumber >"$log/wireplumber.log" 2>&1 &
  pids+=($!)
  /usr/libexec/xdg-desktop-portal -r >"$log/portal.log" 2>&1 &
  pids+=($!)
  # The frontend takes its name after its backends answer; one whose start stalls holds it up
  # to the bus's activation bound (25 s).
  wait_until 60 has_name org.freedesktop.portal.Desktop ||
    { cat "$log/portal.log" >&2; exit 1; }
  if [ "$desktop" = gnome ]; then
    gdbus call --session -d org.freedesktop.impl.portal.PermissionStore \
      -o /org/freedesktop/impl/portal/PermissionStore \
      -m org.freedesktop.impl.portal.PermissionStore.SetPermission \
      screenshot true screenshot '' "['yes']" >/dev/null ||
      { echo "the screenshot permission could not be granted" >&2; exit 1; }
  fi

  {
    for name in HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_SESSION_TYPE \
      XDG_CURRENT_DESKTOP WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SWAYSOCK DBUS_SYSTEM_BUS_ADDRESS \
      NO_AT_BRIDGE GTK_A11Y KDE_FULL_SESSION KDE_SESSION_VERSION; do
      [ -n "${!name:-}" ] && printf 'export %s=%q\n' "$name" "${!name}"
    done
    echo "export TOVRIN_TEST_DESKTOP=$desktop"
  } >"$W/env.tmp"
  mv "$W/env.tmp" "$W/env"
  # Until the caller closes the pipe.
  read -r _ <"$W/stop"
  exit 0
fi

# ---- outside: the caller ------------------------------------------------------------------
[ $# -gt 0 ] ||
  { echo "usage: $0 --desktop sway|gnome|kde [--size WxH] -- command..." >&2; exit 2; }
W=$(mktemp -d)
inner_pid=
cleanup() {
  exec 8>&- 2>/dev/null  # ends the inner side's wait
  if [ -n "$inner_pid" ]; then
    for _ in $(seq 600); do kill -0 "$inner_pid" 2>/dev/null || break; sleep 0.05; done
    kill "$inner_pid" 2>/dev/null
    wait "$inner_pid" 2>/dev/null
  fi
  rm -rf "$W"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
mkfifo "$W/stop"
if [ "$(id -u)" -eq 0 ] && [ "$user" != 0 ]; then
  chown "$user:$user" "$W" "$W/stop"
  as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups --inh-caps=-all)
  # The desktop's user runs this script and the tests from the checkout: a folder above it that
  # only its owner may enter (a checkout in a private temporary folder) lets that user pass
  # through, and nothing more.
  folder=$(cd "$here/.." && pwd)
  while :; do
    "${as_user[@]}" test -x "$folder" 2>/dev/null || chmod o+x "$folder"
    [ "$folder" = / ] && break
    folder=$(dirname "$folder")
  done
else
  as_user=()
fi
env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
  "${as_user[@]}" bash "$here/wayland-session.sh" --desktop "$desktop" --size "$size" --inner "$W" &
inner_pid=$!
exec 8<>"$W/stop"  # read-write: opening it never blocks; closing it ends the inner wait
deadline=$((SECONDS + 180))
until [ -f "$W/env" ]; do
  if ! kill -0 "$inner_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
    echo "the $desktop session did not start; its logs, last lines:" >&2
    tail -n 15 "$W"/log/*.log >&2
    exit 1
  fi
  sleep 0.05
done
# shellcheck disable=SC1091
source "$W/env"
cat >"$W/as-session" <<EOF
#!/bin/sh
# Runs a command as the desktop's user inside the $desktop session.
. "$W/env"
exec ${as_user[*]} "\$@"
EOF
chmod 755 "$W/as-session"
export TOVRIN_SESSION_RUN=$W/as-session
"$@"
