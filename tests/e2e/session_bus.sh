#!/usr/bin/env bash
# The test session's bus can start no service installed on the machine (a notification daemon
# there would take the name a fake of ours claims): on X11 nothing at all, on a Wayland desktop
# only the portals with their stores and dconf.
#   session_bus.sh <x11|sway|gnome|kde>
set -u
session=$1
allowed=(org.freedesktop.DBus)
case "$session" in
  x11)
    [ "${XDG_SESSION_TYPE:-}" = x11 ] && [ -n "${DISPLAY:-}" ] ||
      { echo "FAIL: run inside tools/xsession.sh" >&2; exit 1; } ;;
  sway | gnome | kde)
    [ "${TOVRIN_TEST_DESKTOP:-}" = "$session" ] ||
      { echo "FAIL: run inside tools/wayland-session.sh --desktop $session" >&2; exit 1; }
    allowed+=(org.freedesktop.portal.Desktop org.freedesktop.portal.Documents
              org.freedesktop.impl.portal.PermissionStore org.freedesktop.impl.portal.desktop.gtk
              ca.desrt.dconf)
    case "$session" in
      sway) allowed+=(org.freedesktop.impl.portal.desktop.wlr) ;;
      gnome) allowed+=(org.freedesktop.impl.portal.desktop.gnome) ;;
      kde) allowed+=(org.freedesktop.impl.portal.desktop.kde) ;;
    esac ;;
  *) echo "usage: $0 x11|sway|gnome|kde" >&2; exit 2 ;;
esac

reply=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.ListActivatableNames) ||
  { echo "FAIL: the session bus does not answer" >&2; exit 1; }
unexpected=()
for name in $(grep -o "'[^']*'" <<<"$reply" | tr -d "'"); do
  [[ " ${allowed[*]} " == *" $name "* ]] || unexpected+=("$name")
done
if [ ${#unexpected[@]} -gt 0 ]; then
  echo "FAIL: the session bus would start ${unexpected[*]}" >&2
  exit 1
fi
