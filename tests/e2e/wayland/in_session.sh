#!/usr/bin/env bash
# Runs a Wayland test inside the desktop session it was written for, as that desktop's user
# (tools/wayland-session.sh provides TOVRIN_SESSION_RUN).
#   in_session.sh <sway|gnome|kde> <script> args...
desktop=$1
shift
if [ "${TOVRIN_TEST_DESKTOP:-}" != "$desktop" ] || [ -z "${TOVRIN_SESSION_RUN:-}" ]; then
  echo "FAIL: run inside tools/wayland-session.sh --desktop $desktop" >&2
  exit 1
fi
exec "$TOVRIN_SESSION_RUN" "$@"
