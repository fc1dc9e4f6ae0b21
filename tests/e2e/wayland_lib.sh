# Helpers for end-to-end tests on a Wayland desktop (tools/wayland-session.sh): another program's
# window showing a picture, the screen as the desktop's own tools see it, pixels, and input.
# Sourced after lib.sh.
[ -n "${WAYLAND_DISPLAY:-}" ] || e2e_fail "no Wayland session (run inside tools/wayland-session.sh)"
E2E_WAYLAND_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The display's size in pixels, as "W H".
wl_screen_size() {
  if [ "${TOVRIN_TEST_DESKTOP:-}" = sway ]; then
    swaymsg -t get_outputs -r | /usr/bin/python3 -c \
      'import json,sys; m=json.load(sys.stdin)[0]["current_mode"]; print(m["width"], m["height"])'
  else
    echo 1920 1080
  fi
}

# The screen as the desktop's own tools see it: grim on wlroots (the output $WL_OUTPUT, by
# default the first), the Screenshot portal on GNOME and KDE (on the desktop's bus, also where a
# test gave the program a private one: portal_lib.sh's $WL_DESKTOP_BUS).
wl_reference() {  # <out.png>
  if [ "${TOVRIN_TEST_DESKTOP:-}" = sway ]; then
    grim -o "${WL_OUTPUT:-HEADLESS-1}" "$1"
  else
    DBUS_SESSION_BUS_ADDRESS=${WL_DESKTOP_BUS:-${DBUS_SESSION_BUS_ADDRESS:-}} \
      /usr/bin/python3 "$E2E_WAYLAND_HERE/wayland/portal_shot.py" "$1"
  fi
}

# A second display, HEADLESS-2, right of the first: made once per session (sway 1.7 cannot
# take a headless output away again). When the test ends the focus goes back to the first
# display, where the next test expects its windows to open.
wl_second_output() {
  if ! swaymsg -t get_outputs -r | /usr/bin/python3 -c 'import json, sys
sys.exit(0 if any(o["name"] == "HEADLESS-2" for o in json.load(sys.stdin)) else 1)'; then
    swaymsg -q create_output || e2e_fail "no second output"
  fi
  trap 'swaymsg -q focus output HEADLESS-1; e2e_cleanup' EXIT
}

# Another program's window fills the screen with $E2E_HOME/screen.png, a picture that is not one
# flat colour; returns once the screen shows it. With a file, the window notes each click on it
# there as "x y".
wl_show_picture() {  # [clicks file]
  local width height
  read -r width height < <(wl_screen_size)
  convert -size "${width}x${height}" gradient:'#204080-#e0c040' \
    -fill white -draw 'rectangle 100,100 700,400' -fill '#c02020' -draw 'circle 1200,600 1300,700' \
    -depth 8 "$E2E_HOME/screen.png" || e2e_fail "could not make the screen image"
  E2E_READY_SECONDS=30 e2e_fake "$E2E_HOME/picture.ready" wayland_picture.py \
    "$E2E_HOME/screen.png" "$E2E_HOME/picture.ready" "$@"
  WL_PICTURE_PID=${E2E_FAKES[-1]}
  wl_await_picture
}
# The same window shows another picture of the display's size in place of the first; returns
# once that part of the screen shows it (the cursor, drawn into the screen's pixels on sway,
# resting elsewhere), and $E2E_HOME/screen.png is that picture.
wl_change_picture() {  # <png> <WxH+X+Y>
  cp "$1" "$E2E_HOME/screen.png" || e2e_fail "no picture $1"
  kill -USR1 "$WL_PICTURE_PID" || e2e_fail "the picture's window is gone"
  wl_await_picture "$2"
}
wl_await_picture() {  # [WxH+X+Y]
  for _ in $(seq 100); do wl_shows_picture "$@" && return 0; sleep 0.1; done
  e2e_fail "the screen never showed the picture"
}
# GNOME opens its overview at the start, which shows windows small and gives none the focus:
# leave it as a user would.
wl_leave_overview() {
  [ "${TOVRIN_TEST_DESKTOP:-}" = gnome ] || return 0
  DBUS_SESSION_BUS_ADDRESS=${WL_DESKTOP_BUS:-$DBUS_SESSION_BUS_ADDRESS} \
    gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
    -m org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null
}
wl_shows_picture() {  # [WxH+X+Y: only that part]
  local width height seen=$E2E_HOME/before.png want=$E2E_HOME/screen.png
  wl_leave_overview
  wl_reference "$seen" || return 1
  if [ -n "${1:-}" ]; then
    convert "$seen" -crop "$1" +repage "$E2E_HOME/before-part.png" &&
      convert "$want" -crop "$1" +repage "$E2E_HOME/screen-part.png" || return 1
    seen=$E2E_HOME/before-part.png want=$E2E_HOME/screen-part.png
  fi
  [ "$(compare -metric AE "$seen" "$want" null: 2>&1)" = 0 ] && return 0
  # KDE's portal draws the pointer into its pictures: there the one place that may differ is
  # a pointer's size.
  [ "${TOVRIN_TEST_DESKTOP:-}" = kde ] || return 1
  local box
  box=$(compare -compose src -highlight-color white -lowlight-color black "$seen" "$want" \
    png:- 2>/dev/null | convert png:- -trim -format '%w %h' info:) ||
    return 1
  read -r width height <<<"$box"
  [ "$width" -le 32 ] && [ "$height" -le 32 ]
}

# GNOME's shell takes one picture at a time for the portal, and a picture asked for while
# another is being taken is lost (the GNOME portal answers no request the shell refused as busy):
# there the test waits for the program's picture before it looks at the screen.
# wl_watch_shots before the program's first capture, then wl_wait_own_shot <n> once the n-th
# capture was asked for. Only answers to Screenshot requests count: the program's other portal
# requests (its global shortcuts' session, the remote desktop's) are answered on the same Request
# interface, often while its picture is still being taken. Nothing to wait for elsewhere.
wl_watch_shots() {
  [ "${TOVRIN_TEST_DESKTOP:-}" = gnome ] || return 0
  dbus-monitor --session \
    "type='method_call',interface='org.freedesktop.portal.Screenshot',member='Screenshot'" \
    "type='signal',interface='org.freedesktop.portal.Request',member='Response'" \
    >"$E2E_HOME/responses.txt" 2>&1 &
  E2E_FAKES+=($!)
  # It says NameLost once it is a monitor, before any answer it reports.
  for _ in $(seq 200); do
    grep -q 'member=NameLost' "$E2E_HOME/responses.txt" && return 0
    sleep 0.05
  done
  e2e_fail "the bus monitor did not start"
}
# How many of the Screenshot requests seen by wl_watch_shots were answered, the test's own
# (portal_shot.py's handle_token check<pid>) left out. A request's path is its sender's unique
# name and its handle_token.
wl_own_shots_answered() {
  awk '
    /^[^ ]/ {
      token_next = 0
      asking = $0 ~ /interface=org\.freedesktop\.portal\.Screenshot; member=Screenshot$/
      if (asking && match($0, /sender=:[0-9.]+/)) {
        sender = substr($0, RSTART + 8, RLENGTH - 8)
        gsub(/\./, "_", sender)
      }
      if ($0 ~ /member=Response$/ && match($0, /path=[^;]+/) &&
          (substr($0, RSTART + 5, RLENGTH - 5) in asked))
        answered++
      next
    }
    asking && /string "handle_token"/ { token_next = 1; next }
    token_next && match($0, /string "[^"]*"/) {
      token = substr($0, RSTART + 8, RLENGTH - 9)
      if (token !~ /^check[0-9]*$/)
        asked["/org/freedesktop/portal/desktop/request/" sender "/" token] = 1
      token_next = 0
    }
    END { print answered + 0 }' "$E2E_HOME/responses.txt"
}
wl_wait_own_shot() {  # <count>
  [ "${TOVRIN_TEST_DESKTOP:-}" = gnome ] || return 0
  local answers
  for _ in $(seq 600); do
    answers=$(wl_own_shots_answered)
    [ "$answers" -ge "$1" ] && return 0
    e2e_check_alive
    sleep 0.05
  done
  e2e_fail "the portal answered $answers of the program's $1 pictures"
}

wl_same_pixels() {  # <image> <reference>
  local ae
  ae=$(compare -metric AE "$1" "$2" null: 2>&1)
  [ "$ae" = "0" ] || e2e_fail "$(basename "$1") differs from the screen in $ae pixels"
}

# The clipboard as another client reads it: an image/png, written to <out>.
wl_paste_png() {  # <out.png>
  timeout 10 wl-paste --list-types | grep -qx 'image/png' || e2e_fail "the clipboard offers no image/png"
  timeout 10 wl-paste --no-newline --type image/png >"$1" ||
    e2e_fail "the clipboard's image/png could not be read"
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    e2e_fail "the clipboard's image/png is no PNG"
}

# Another client puts the file on the clipboard and serves it until someone else takes the
# clipboard over or the test ends (wl-copy left to fork would hold the test's output); returns
# once the clipboard holds it. Without data-control (GNOME) wl-copy takes the clipboard from a
# surface of its own once that has the focus, which now and then it does not get: then another
# wl-copy tries.
wl_copy() {  # <file> [mime type]
  for _ in 1 2 3; do
    wl-copy --foreground ${2:+--type "$2"} <"$1" >/dev/null 2>&1 &
    E2E_FAKES+=($!)
    for _ in $(seq 100); do
      cmp -s "$1" <(timeout 10 wl-paste --no-newline ${2:+--type "$2"} 2>/dev/null) && return 0
      sleep 0.05
    done
    kill "${E2E_FAKES[-1]}" 2>/dev/null
  done
  e2e_fail "the clipboard never held $(basename "$1"): it offers $(timeout 10 wl-paste --list-types 2>&1 | tr '\n' ' ')"
}

# One pixel of an image as #RRGGBB.
wl_rgb() {  # <image> <x> <y>
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1
}
# Each channel of #rrggbb within 3 of "r g b".
wl_close_to() {  # <#rrggbb> <r g b>
  local c=${1#\#} i want d
  read -r -a want <<<"$2"
  for i in 0 1 2; do
    d=$((16#${c:$((i * 2)):2} - want[i]))
    [ "${d#-}" -le 3 ] || return 1
  done
}
# The overlay's shade (#030404 at 0x85) over #rrggbb, as "r g b".
wl_shaded() {  # <#rrggbb>
  local c=${1#\#} out=() shade=(3 4 4) i
  for i in 0 1 2; do out+=($(((16#${c:$((i * 2)):2} * 122 + shade[i] * 133 + 127) / 255))); done
  echo "${out[*]}"
}
# Waits until the screen shows about that colour there; $WL_SEEN is the last colour seen, the
# last screen $E2E_HOME/shown.png.
wl_shows() {  # <x> <y> <r g b> [polls, default 100]
  WL_SEEN="no picture"
  for _ in $(seq "${4:-100}"); do
    wl_reference "$E2E_HOME/shown.png" || return 1
    WL_SEEN=$(wl_rgb "$E2E_HOME/shown.png" "$1" "$2")
    wl_close_to "$WL_SEEN" "$3" && return 0
    e2e_check_alive
    sleep 0.05
  done
  return 1
}
# A capture test's run over another program's picture: a private home, the input
# (wl_input_start) with the cursor, drawn into the screen's pixels, resting away from every spot
# looked at, a notification server (its record $E2E_HOME/notifications.jsonl, named by $notes),
# and settings that copy and save into the empty folder $E2E_HOME/shots (named by $shots).
wl_capture_run() {  # <virtual_pointer or kwin_fake_input program>
  e2e_private_home
  wl_show_picture
  wl_input_start "$1"
  wl_pointer 1000 800
  notes=$E2E_HOME/notifications.jsonl
  shots=$E2E_HOME/shots
  e2e_fake "$notes" notification_daemon.py "$notes"
  e2e_settings "\"saveFolder\": \"$shots\"" "$(e2e_after_capture false true true)"
}

# A later start of the program with `--action <action>`, handed over to the running one.
wl_later() {  # <program> <action>
  timeout 60 "$1" --action "$2" >"$E2E_HOME/later.txt" 2>&1 ||
    e2e_fail "the later start failed: $(cat "$E2E_HOME/later.txt")"
}

# The screen shows the overlay's shade over the picture there, or fails the test.
wl_expect_shade() {  # <x> <y>
  local want
  want=$(wl_shaded "$(wl_rgb "$E2E_HOME/screen.png" "$1" "$2")")
  wl_shows "$1" "$2" "$want" || e2e_fail "the screen shows $WL_SEEN at $1,$2, not the shade ($want)"
}
# The screen shows the picture itself there, or fails the test.
wl_expect_picture() {  # <x> <y>
  wl_shows "$1" "$2" "$(wl_picture_at "$1" "$2")" ||
    e2e_fail "the screen shows $WL_SEEN at $1,$2, not the picture"
}

# Waits until the program told of its <count>-th saved capture ("Gespeichert", in the
# notification server's record $E2E_HOME/notifications.jsonl); that file is $WL_SAVED.
wl_saved() {  # <count>
  local notes=$E2E_HOME/notifications.jsonl
  e2e_wait_for_count "$notes" '"Gespeichert"' "$1" 30 ||
    { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Gespeichert\" for capture $1"; }
  WL_SAVED=$(/usr/bin/python3 - "$notes" "$1" <<'PY'
import json, sys
saved = [n["body"] for n in map(json.loads, open(sys.argv[1], encoding="utf-8"))
         if n["summary"] == "Gespeichert"]
print(saved[int(sys.argv[2]) - 1])
PY
)
}
# The <count>-th capture was saved and copied with exactly the pixels of <want.png>: the file
# it was saved to, and the PNG another client reads from the clipboard ($E2E_HOME/clip.png).
wl_delivered() {  # <count> <want.png>
  local notes=$E2E_HOME/notifications.jsonl
  wl_saved "$1"
  e2e_wait_for_count "$notes" '"Kopiert"' "$1" 30 ||
    { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Kopiert\" for capture $1"; }
  wl_paste_png "$E2E_HOME/clip.png"
  wl_same_pixels "$E2E_HOME/clip.png" "$2"
  wl_same_pixels "$WL_SAVED" "$2"
}

# A window pick, started by the function <pick>: on sway a German message says that the desktop
# keeps its windows to itself; on GNOME it goes through the desktop's own screenshot dialog,
# where Escape ends it quietly, as Escape in the overlay does, and leaves nothing waiting: a
# full-display capture started by the function <fullscreen> after it is saved, and no failure
# was told. (KDE's dialog needs the Plasma workspace, which the headless session stands in for.)
# Needs the notification server's record and the input (wl_input_start).
wl_check_window_pick() {  # <pick> <fullscreen>
  local notes=$E2E_HOME/notifications.jsonl saves
  if [ "$TOVRIN_TEST_DESKTOP" = sway ]; then
    "$1"
    e2e_wait_for_text "$notes" "Dieser Desktop gibt Programmen keine Fenster preis" 30 ||
      { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "a window pick did not say why it cannot be"; }
    echo "window pick refused: ok"
  elif [ "$TOVRIN_TEST_DESKTOP" = gnome ]; then
    saves=$(grep -c '"Gespeichert"' "$notes")
    dbus-monitor --session "type='method_call',interface='org.freedesktop.impl.portal.Screenshot'" \
      "type='signal',interface='org.freedesktop.portal.Request',member='Response'" \
      >"$E2E_HOME/portal-calls.txt" 2>&1 &
    E2E_FAKES+=($!)
    e2e_wait_for_text "$E2E_HOME/portal-calls.txt" "member=NameLost" 10 ||
      e2e_fail "the bus monitor did not start"
    "$1"
    e2e_wait_for_text "$E2E_HOME/portal-calls.txt" "member=Screenshot" 30 ||
      { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "a window pick showed no dialog of the desktop"; }
    grep -A40 "member=Screenshot" "$E2E_HOME/portal-calls.txt" | grep -A1 '"interactive"' |
      grep -q "boolean true" || e2e_fail "the desktop's dialog was not asked for"
    # The dialog takes the keyboard once it shows: Escape until the portal answers.
    for _ in $(seq 60); do
      grep -A2 "member=Response" "$E2E_HOME/portal-calls.txt" | grep -q "uint32 1" && break
      wl_key Escape
      sleep 0.5
    done
    grep -A2 "member=Response" "$E2E_HOME/portal-calls.txt" | grep -q "uint32 1" ||
      e2e_fail "Escape did not cancel the desktop's dialog"
    "$2"
    [ "$(grep -c '"Gespeichert"' "$notes")" -eq "$saves" ] ||
      e2e_fail "unexpected saves: $(cat "$notes")"
    wl_saved $((saves + 1))
    [ "$(find "$(dirname "$WL_SAVED")" -mindepth 1 | wc -l)" -eq $((saves + 1)) ] ||
      e2e_fail "the cancelled dialog saved a file"
    if grep -q "Aufnahme fehlgeschlagen" "$notes"; then
      e2e_fail "the cancelled dialog was told as a failure: $(cat "$notes")"
    fi
    echo "window pick through the desktop's dialog, cancelled: ok"
  fi
}

# A window of the program with this title shows: on sway in the desktop's window tree;
# elsewhere (no window list for an ordinary client) as the screen no longer showing the picture
# over at least 400,000 pixels, about a settings window's size.
wl_expect_own_window() {  # <title>
  local count
  for _ in $(seq 150); do
    if [ "$TOVRIN_TEST_DESKTOP" = sway ]; then
      swaymsg -t get_tree -r | /usr/bin/python3 -c 'import json, sys
def windows(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from windows(child)
title, pid = sys.argv[1], int(sys.argv[2])
sys.exit(0 if any(w.get("name") == title and w.get("pid") == pid and w.get("visible")
                  for w in windows(json.load(sys.stdin))) else 1)' "$1" "$E2E_PID" && return 0
    else
      wl_reference "$E2E_HOME/shown.png" || e2e_fail "no picture of the screen"
      count=$(compare -metric AE "$E2E_HOME/shown.png" "$E2E_HOME/screen.png" null: 2>&1)
      [ "${count%.*}" -ge 400000 ] 2>/dev/null && return 0
    fi
    e2e_check_alive
    sleep 0.1
  done
  e2e_fail "no window \"$1\" of the program shows"
}

# The picture's own colour at x, y, as "r g b".
wl_picture_at() {  # <x> <y>
  local c
  c=$(wl_rgb "$E2E_HOME/screen.png" "$1" "$2")
  c=${c#\#}
  echo "$((16#${c:0:2})) $((16#${c:2:2})) $((16#${c:4:2}))"
}

# Pointer and keys on wlroots: a virtual pointer device (tests/fakes/virtual_pointer.cpp, fed
# through a pipe on fd 7; the headless seat has no pointer of its own, and sway's `seat - cursor`
# moves nothing to a client while a button is held) and a virtual keyboard (wtype), kept alive
# from the start, since the keys of a keyboard that appears just then are lost. The headless
# output draws the cursor into its pixels (a cursor hidden by sway takes the seat's pointer
# away): a test that compares whole screens does so before it starts the input, and later looks
# at pixels away from the cursor.
# On GNOME the headless shell has no input device at all: mutter's remote desktop session gives
# both, through tests/fakes/mutter_input.py on the same pipe (the program argument goes unused).
# KWin's virtual session has none either, and no virtual pointer protocol: the program argument
# there is tests/fakes/kwin_fake_input.cpp, which types too.
wl_input_start() {  # <virtual_pointer or kwin_fake_input program>
  # The pointer's absolute positions span every display; a second one stays once made.
  if [ "${TOVRIN_TEST_DESKTOP:-}" = sway ]; then
    read -r WL_LAYOUT < <(swaymsg -t get_outputs -r | /usr/bin/python3 -c 'import json, sys
r = [o["rect"] for o in json.load(sys.stdin) if o["active"]]
print(max(o["x"] + o["width"] for o in r), max(o["y"] + o["height"] for o in r))')
  else
    read -r WL_LAYOUT < <(wl_screen_size)
  fi
  mkfifo "$E2E_HOME/pointer.in"
  exec 7<>"$E2E_HOME/pointer.in"  # read-write: opening it blocks neither side
  if [ "${TOVRIN_TEST_DESKTOP:-}" = gnome ]; then
    e2e_background "mutter's remote input" "$E2E_HOME/pointer.ready" \
      bash -c 'exec /usr/bin/python3 "$0" "$1" <"$2"' "$E2E_WAYLAND_HERE/../fakes/mutter_input.py" \
      "$E2E_HOME/pointer.ready" "$E2E_HOME/pointer.in"
    return
  fi
  if [ "${TOVRIN_TEST_DESKTOP:-}" = kde ]; then
    e2e_background "KWin's fake input" "$E2E_HOME/pointer.ready" \
      bash -c 'exec "$0" "$1" <"$2"' "$1" "$E2E_HOME/pointer.ready" "$E2E_HOME/pointer.in"
    return
  fi
  [ "${TOVRIN_TEST_DESKTOP:-}" = sway ] || e2e_fail "no pointer input on $TOVRIN_TEST_DESKTOP"
  wtype -s 600000 -k Shift_L &
  E2E_FAKES+=($!)
  e2e_background "the virtual pointer" "$E2E_HOME/pointer.ready" \
    bash -c 'exec "$0" "$1" <"$2"' "$1" "$E2E_HOME/pointer.ready" "$E2E_HOME/pointer.in"
}
wl_pointer() { echo "move $1 $2 $WL_LAYOUT" >&7; }  # <x> <y>
wl_press() { echo press >&7; }
wl_release() { echo release >&7; }
wl_key() {  # <keysym name>
  if [ "${TOVRIN_TEST_DESKTOP:-}" = sway ]; then wtype -k "$1"; else echo "key $1" >&7; fi
}
# Modifiers held while the key is pressed: wl_chord ctrl shift c.
wl_chord() {  # <modifier: ctrl|shift|alt>... <keysym name>
  local key=${!#} modifiers=("${@:1:$#-1}") m
  if [ "${TOVRIN_TEST_DESKTOP:-}" = sway ]; then
    local press=() release=()
    for m in "${modifiers[@]}"; do press+=(-M "$m"); release=(-m "$m" "${release[@]}"); done
    wtype "${press[@]}" -k "$key" "${release[@]}"
  else
    local names=() name
    for m in "${modifiers[@]}"; do
      case "$m" in ctrl) name=Control_L ;; shift) name=Shift_L ;; alt) name=Alt_L ;;
        *) e2e_fail "no modifier $m" ;; esac
      names+=("$name")
    done
    echo "keys ${names[*]} $key" >&7
  fi
}
wl_type() {  # <text without a line break>
  if [ "${TOVRIN_TEST_DESKTOP:-}" = sway ]; then wtype -- "$1"; else echo "type $1" >&7; fi
}
wl_drag() {  # x0 y0 x1 y1
  wl_pointer "$1" "$2"
  wl_press
  wl_pointer $((($1 + $3) / 2)) $((($2 + $4) / 2))
  wl_pointer "$3" "$4"
  wl_release
}

# ---- GNOME's screenshot dialog (xdg-desktop-portal-gnome), driven by the pointer as a user
# does: "Grab the current window", "Take Screenshot", then "Share" in its preview. Its layout is
# found on the screen: the blue of its suggested button ("Take Screenshot", later "Share"), and
# the window choice at its place below that button. Needs the input (wl_input_start).
# The shell takes one picture at a time, and a picture of the screen asked for while the dialog's
# own is taken would be lost: wl_gnome_dialog_watch notes the shell's window pictures, and the
# screen is not looked at between the press of "Take Screenshot" and the shell's answer.
wl_gnome_dialog_watch() {
  dbus-monitor --session \
    "type='method_call',interface='org.gnome.Shell.Screenshot',member='ScreenshotWindow'" \
    "type='method_return',sender='org.gnome.Shell'" "type='error',sender='org.gnome.Shell'" \
    >"$E2E_HOME/shell-shots.txt" 2>&1 &
  E2E_FAKES+=($!)
  e2e_wait_for_text "$E2E_HOME/shell-shots.txt" "member=NameLost" 10 ||
    e2e_fail "the bus monitor did not start"
}
# The files of the shell's answered window pictures, one a line ("error" for a refused one).
wl_gnome_window_shots() {
  awk '
    /^[^ ]/ { reply = ""; value_next = 0 }
    /^method call .*member=ScreenshotWindow$/ && match($0, /sender=[^ ]+/) {
      from = substr($0, RSTART + 7, RLENGTH - 7)
      match($0, / serial=[0-9]+/)
      asked[from "/" substr($0, RSTART + 8, RLENGTH - 8)] = 1
      next
    }
    /^(method return|error) / && match($0, /destination=[^ ]+/) {
      to = substr($0, RSTART + 12, RLENGTH - 12)
      match($0, /reply_serial=[0-9]+/)
      if ((to "/" substr($0, RSTART + 13, RLENGTH - 13)) in asked) {
        if ($1 == "error") print "error"; else value_next = 1
      }
      next
    }
    value_next && /string "/ { match($0, /"[^"]*"/); print substr($0, RSTART + 1, RLENGTH - 2) }
  ' "$E2E_HOME/shell-shots.txt"
}
# The box of the suggested button's blue on the screen $E2E_HOME/shown.png (convert's options
# before the colour, e.g. a crop, which keeps its place on the screen) as "width height x y".
wl_gnome_blue_box() {
  convert "$E2E_HOME/shown.png" "$@" -fill black -fuzz 2% +opaque '#3584E4' -trim \
    -format '%w %h %X %Y\n' info: 2>/dev/null | tr -d +
}
# The suggested button's box: the topmost of the blue things (a chosen radio button below it is
# that blue too), in the band of rows it starts.
wl_gnome_suggested_button() {
  local top
  read -r _ _ _ top < <(wl_gnome_blue_box) || return 1
  wl_gnome_blue_box -crop "x48+0+$top"
}
# Waits until the dialog's suggested button shows, <min>-<max> pixels wide; its box in WL_BUTTON.
wl_gnome_wait_button() {  # <min width> <max width> <what>
  local box
  for _ in $(seq 150); do
    wl_reference "$E2E_HOME/shown.png" || e2e_fail "no picture of the screen"
    read -r -a box < <(wl_gnome_suggested_button)
    if [ "${#box[@]}" -eq 4 ] && [ "${box[0]}" -ge "$1" ] && [ "${box[0]}" -le "$2" ] &&
       [ "${box[1]}" -ge 24 ] && [ "${box[1]}" -le 48 ]; then
      WL_BUTTON=("${box[@]}")
      return 0
    fi
    e2e_check_alive
    sleep 0.1
  done
  cp "$E2E_HOME/shown.png" "${TMPDIR:-/tmp}/gnome-dialog-$$.png"
  e2e_fail "the dialog shows no \"$3\" (screen: ${TMPDIR:-/tmp}/gnome-dialog-$$.png)"
}
wl_click() { wl_pointer "$1" "$2"; wl_press; wl_release; }  # <x> <y>
wl_click_away() {  # <x> <y>: and the pointer away again, where it hides no button
  wl_click "$1" "$2"
  wl_pointer 1000 900
}
# In the open dialog: the current window, its picture taken and shared. WL_WINDOW_SHOT is the
# file the shell wrote it to.
wl_gnome_dialog_share_window() {
  local shots x y
  shots=$(wl_gnome_window_shots | wc -l)
  wl_gnome_wait_button 140 200 "Take Screenshot"
  # "Grab the current window": 441 pixels left of the button's right edge, 140 below its top;
  # chosen, its ring turns the suggested blue 6 pixels left of its centre.
  x=$((WL_BUTTON[2] + WL_BUTTON[0] - 441)) y=$((WL_BUTTON[3] + 140))
  wl_click_away "$x" "$y"
  wl_shows $((x - 6)) "$y" "53 132 228" 50 ||
    e2e_fail "the dialog did not take the window choice: $WL_SEEN at $((x - 6)),$y"
  wl_click_away $((WL_BUTTON[2] + WL_BUTTON[0] / 2)) $((WL_BUTTON[3] + WL_BUTTON[1] / 2))
  for _ in $(seq 300); do
    [ "$(wl_gnome_window_shots | wc -l)" -gt "$shots" ] && break
    e2e_check_alive
    sleep 0.05
  done
  WL_WINDOW_SHOT=$(wl_gnome_window_shots | sed -n "$((shots + 1))p")
  [ -n "$WL_WINDOW_SHOT" ] || e2e_fail "the dialog asked the shell for no window picture"
  [ "$WL_WINDOW_SHOT" != error ] || e2e_fail "the shell refused the dialog's window picture"
  wl_gnome_wait_button 60 110 "Share"
  wl_click_away $((WL_BUTTON[2] + WL_BUTTON[0] / 2)) $((WL_BUTTON[3] + WL_BUTTON[1] / 2))
}

# --- preview and pins (wayland/preview_pins.sh) ---
# The picture of wl_show_picture leaves fullscreen or takes it again (sway; elsewhere nothing),
# once the screen shows it so.
wl_fullscreen() {  # enable|disable
  [ "${TOVRIN_TEST_DESKTOP:-}" = sway ] || return 0
  swaymsg -q "[title=\"^picture\$\"] fullscreen $1" || e2e_fail "the picture did not $1 fullscreen"
  # Right of the middle, where a window tiled beside it showed, the picture shows again.
  [ "$1" = disable ] || wl_expect_picture 1500 300
}
# The editor is closed as its window's close button would (sway); it only hides.
wl_close_editor() {
  [ "${TOVRIN_TEST_DESKTOP:-}" = sway ] || return 0
  swaymsg -q '[title="^Tovrin$"] kill' || e2e_fail "the editor could not be closed"
}
# Waits until what differs on the screen from <reference> (by default the picture of
# wl_show_picture; for a desktop that draws no cursor into its pictures) is a box of <W>x<H>,
# or nothing for "none"; $WL_BOX is its "x y", the last box seen $WL_BOX_SEEN. With "white",
# only white pixels of the screen count (a white image, whatever else changed around it); with
# "x y", only a box there.
wl_box_shows() {  # <W>x<H>|none [reference.png [white|all ["x y"]]]
  local reference=${2:-$E2E_HOME/screen.png} only=()
  [ "${3:-}" = white ] && only=(\( "$E2E_HOME/shown.png" -fill black +opaque white \) -compose multiply -composite)
  WL_BOX_SEEN=none
  for _ in $(seq 100); do
    wl_reference "$E2E_HOME/shown.png" || return 1
    if [ "$(compare -metric AE "$E2E_HOME/shown.png" "$reference" null: 2>&1)" = 0 ]; then
      WL_BOX_SEEN=none
    else
      WL_BOX_SEEN=$(compare -compose src -highlight-color white -lowlight-color black \
        "$E2E_HOME/shown.png" "$reference" png:- 2>/dev/null |
        convert png:- "${only[@]}" -trim -format '%wx%h %X %Y' info:)
    fi
    if [ "${WL_BOX_SEEN%% *}" = "$1" ]; then
      WL_BOX=$(echo "${WL_BOX_SEEN#* }" | tr -d +)
      [ -z "${4:-}" ] || [ "$WL_BOX" = "$4" ] && return 0
    fi
    e2e_check_alive
    sleep 0.1
  done
  return 1
}
