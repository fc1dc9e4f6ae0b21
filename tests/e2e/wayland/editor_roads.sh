#!/usr/bin/env bash
# On a Wayland desktop (tools/wayland-session.sh), the roads into the editor and the program's
# other windows, driven with the seat's keys and pointer and checked on the screen as the
# desktop's own tools see it and on what another client reads from the clipboard:
# `--action load-clipboard` with text only says "Kein Bild" and opens nothing; "Bild öffnen"
# (`--action open-file`) cancelled opens nothing, a chosen image opens with its pixels; an image
# another client copied opens, a rectangle drawn on it goes with Ctrl+S into the save folder and
# with Ctrl+Shift+C to another client; `--action show-app` brings the editor back with its
# state; `tovrin FILE` handed to the running program opens that file; `--action settings` opens
# the settings, whose hotkeys tab says that the desktop assigns the shortcuts and names the
# command for each action.
#   editor_roads.sh <program> <virtual_pointer or kwin_fake_input>
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/../wayland_lib.sh"
program=$1
e2e_private_home
wl_input_start "$2"
wl_leave_overview
read -r screen_width screen_height < <(wl_screen_size)
# The cursor, drawn into the screen's pixels on sway, rests away from every spot looked at.
park=(1000 $((screen_height - 80)))
wl_pointer "${park[@]}"

notes=$E2E_HOME/notifications.jsonl
e2e_fake "$notes" notification_daemon.py "$notes"
shots=$E2E_HOME/shots
mkdir -p "$shots"
e2e_settings "\"saveFolder\": \"$shots\""

# A 404 x 304 image: a gradient inside a 2 px frame of one colour that the program's windows do
# not use, so the screen shows where the editor put it.
framed_image() {  # <out.png> <frame colour> <gradient>
  convert -size 400x300 gradient:"$3" -bordercolor "$2" -border 2 -depth 8 "PNG24:$1" ||
    e2e_fail "could not make $1"
}
chosen=$E2E_HOME/red-blue.png copied=$E2E_HOME/green-yellow.png handed=$E2E_HOME/black-white.png
framed_image "$chosen" '#ff00ff' '#ff0000-#0000ff'
framed_image "$copied" '#00ffff' '#00c000-#c0c000'
framed_image "$handed" '#ffff00' '#000000-#ffffff'

# The screen compared with one taken before: on GNOME below the top bar, whose clock ticks.
top_bar=0
[ "$TOVRIN_TEST_DESKTOP" = gnome ] && top_bar=40
screen_as() {  # <reference.png>
  local crop=${screen_width}x$((screen_height - top_bar))+0+$top_bar
  wl_reference "$E2E_HOME/now.png" || return 1
  [ "$(compare -metric AE "$E2E_HOME/now.png[$crop]" "$1[$crop]" null: 2>&1)" = 0 ]
}
wait_screen() {  # <as|unlike> <reference.png> <what it waits for>
  for _ in $(seq 200); do
    if screen_as "$2"; then [ "$1" = as ] && return 0; else [ "$1" = unlike ] && return 0; fi
    e2e_check_alive
    sleep 0.05
  done
  e2e_fail "$3"
}
# A window that opened would show within a second: none does.
screen_stays() {  # <reference.png> <what opened>
  for _ in $(seq 10); do
    screen_as "$1" || e2e_fail "$2"
    sleep 0.1
  done
}
# Where the screen shows the frame of that colour: "W H X Y" of its box.
frame_box() {  # <colour>
  convert "$E2E_HOME/now.png" -fill black +opaque "$1" -fill white -opaque "$1" -format '%@' \
    info: 2>/dev/null | tr 'x+' '  '
}
# Waits until the editor shows the framed image whole at 100 %; IMAGE_X, IMAGE_Y: its place.
wait_image() {  # <frame colour> <what>
  local box
  for _ in $(seq 300); do
    wl_reference "$E2E_HOME/now.png" || e2e_fail "no picture of the screen"
    read -r -a box < <(frame_box "$1")
    if [ "${box[0]}" = 404 ] && [ "${box[1]}" = 304 ]; then
      IMAGE_X=${box[2]} IMAGE_Y=${box[3]}
      return 0
    fi
    e2e_check_alive
    sleep 0.05
  done
  { cat "$E2E_HOME/out.txt" "$notes"; } >&2
  e2e_fail "$2: the screen shows no 404x304 image framed in $1 (${box[*]})"
}
wait_image_gone() {  # <frame colour> <what>
  local box
  for _ in $(seq 200); do
    wl_reference "$E2E_HOME/now.png" || e2e_fail "no picture of the screen"
    read -r -a box < <(frame_box "$1")
    [ "${box[0]}" = 404 ] || return 0
    e2e_check_alive
    sleep 0.05
  done
  e2e_fail "$2"
}
# Ctrl+Shift+C in the editor showing the image framed in that colour: the editor hides and
# another client reads the image as a PNG. The clipboard holds text before, so only the editor
# can have put the image there.
copy_from_editor() {  # <frame colour> <out.png>
  wl_copy "$E2E_HOME/text.txt"
  timeout 10 wl-paste --list-types | grep -qx 'image/png' && e2e_fail "text did not replace the image"
  wl_chord ctrl shift c
  wait_image_gone "$1" "Ctrl+Shift+C did not hide the editor"
  for _ in $(seq 100); do
    timeout 10 wl-paste --list-types | grep -qx 'image/png' && break
    sleep 0.05
  done
  wl_paste_png "$2"
}
press_release() { wl_press; wl_release; }
click() { wl_pointer "$1" "$2"; press_release; wl_pointer "${park[@]}"; }  # <x> <y>
# The input, then a change on the screen (on sway the cursor's pixels too: move it first).
until_changed() {  # <input function> [args...]
  wl_reference "$E2E_HOME/before-input.png"
  "$@"
  wait_screen unlike "$E2E_HOME/before-input.png" "the screen did not answer $*"
}
# Answers the open dialog with Enter or Escape. On sway GTK takes wtype's letters but none of
# the keys its bindings look for, such as Enter and Escape: there the pointer clicks the button,
# which the tiled dialog has at the display's top corner.
answer_dialog() {  # <open|cancel>
  if [ "$TOVRIN_TEST_DESKTOP" = sway ]; then
    if [ "$1" = open ]; then click $((screen_width - 50)) 22; else click 47 22; fi
  elif [ "$1" = open ]; then
    wl_key Return
  else
    wl_key Escape
  fi
}
printf 'nur Text' >"$E2E_HOME/text.txt"
# The image that the open dialog chooses, as lately used.
mkdir -p "$XDG_DATA_HOME"
cat >"$XDG_DATA_HOME/recently-used.xbel" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file://$chosen" added="2026-01-01T00:00:00Z"
            modified="2026-01-01T00:00:00Z" visited="2026-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <mime:mime-type type="image/png"/>
      <bookmark:applications>
        <bookmark:application name="viewer" exec="'viewer %u'" modified="2026-01-01T00:00:00Z"
                              count="1"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
EOF
wl_reference "$E2E_HOME/desktop.png"

# 1. load-clipboard with text only: "Kein Bild", and nothing opens.
wl_copy "$E2E_HOME/text.txt"
e2e_start "$program" --action load-clipboard
e2e_wait_for_text "$notes" '"Kein Bild"' 30 ||
  { cat "$E2E_HOME/out.txt" "$notes"; e2e_fail "no \"Kein Bild\" notification"; }
grep -qF '"body": "Die Zwischenablage enth\u00e4lt kein Bild."' "$notes" ||
  e2e_fail "wrong body: $(cat "$notes")"
screen_stays "$E2E_HOME/desktop.png" "a window opened for a clipboard without an image"
echo "load-clipboard without an image: ok"

# 2. "Bild öffnen", cancelled: nothing opens.
: >"$notes"
wl_later "$program" open-file
wait_screen unlike "$E2E_HOME/desktop.png" "the open dialog did not show"
answer_dialog cancel
wait_screen as "$E2E_HOME/desktop.png" "the open dialog did not close when cancelled"
screen_stays "$E2E_HOME/desktop.png" "a window opened after the open dialog was cancelled"
[ ! -s "$notes" ] || e2e_fail "the cancelled dialog told: $(cat "$notes")"
echo "open-file cancelled: ok"

# 3. "Bild öffnen" with an image chosen: that image in the editor, its pixels to another client.
wl_later "$program" open-file
wait_screen unlike "$E2E_HOME/desktop.png" "the open dialog did not show again"
if [ "$TOVRIN_TEST_DESKTOP" = sway ]; then
  # The image, used lately, is the first row of the Recent view the dialog opens on. (A path
  # typed there opens GTK's location field with a critical warning of its own.)
  wl_pointer 400 80
  until_changed press_release
else
  # A typed path in the location field. GTK's Recent view, where the dialog opens, takes none:
  # the home folder first, then the field. What is typed before the field has shown is lost.
  until_changed wl_chord alt Home
  until_changed wl_chord ctrl l
  wl_type "$chosen"
fi
answer_dialog open
wait_image '#ff00ff' "the chosen file did not open"
copy_from_editor '#ff00ff' "$E2E_HOME/opened.png"
wl_same_pixels "$E2E_HOME/opened.png" "$chosen"
echo "open-file: ok"

# 4. An image that another client copied opens; a rectangle drawn on it is saved and copied.
wl_copy "$copied" image/png
wl_later "$program" load-clipboard
wait_image '#00ffff' "the clipboard's image did not open"
[ ! -s "$notes" ] || e2e_fail "unexpected notifications: $(cat "$notes")"
wl_key r
wl_drag $((IMAGE_X + 100)) $((IMAGE_Y + 80)) $((IMAGE_X + 300)) $((IMAGE_Y + 200))
wl_pointer "${park[@]}"
wl_shows $((IMAGE_X + 150)) $((IMAGE_Y + 80)) "229 56 59" ||
  e2e_fail "no rectangle drawn: $WL_SEEN on its top edge"
wl_chord ctrl s
for _ in $(seq 100); do [ -n "$(find "$shots" -name '*.png')" ] && break; sleep 0.1; done
mapfile -t saved < <(find "$shots" -mindepth 1)
[ "${#saved[@]}" -eq 1 ] || e2e_fail "Ctrl+S wrote ${#saved[@]} files"
copy_from_editor '#00ffff' "$E2E_HOME/marked.png"
wl_same_pixels "${saved[0]}" "$E2E_HOME/marked.png"
red=$(e2e_colour_count "$E2E_HOME/marked.png" '#e5383b' 10%)
[ "$red" -ge 500 ] || e2e_fail "the copied image shows $red rectangle pixels"
# Away from the rectangle, the image's own pixels exactly.
for region in 404x70+0+0 90x304+0+0 404x94+0+210 94x304+310+0; do
  wl_same_pixels "$E2E_HOME/marked.png[$region]" "${copied}[$region]"
done
echo "load-clipboard, marked, saved and copied: ok"

# 5. show-app: the editor again, with its image and rectangle.
wl_later "$program" show-app
wait_image '#00ffff' "show-app did not show the editor"
wl_close_to "$(wl_rgb "$E2E_HOME/now.png" $((IMAGE_X + 150)) $((IMAGE_Y + 80)))" "229 56 59" ||
  e2e_fail "show-app lost the rectangle"
echo "show-app: ok"

# 6. A file named to a later start opens in the running program's editor.
timeout 60 "$program" "$handed" >"$E2E_HOME/later.txt" 2>&1 ||
  e2e_fail "the later start with a file failed: $(cat "$E2E_HOME/later.txt")"
wait_image '#ffff00' "the file handed over did not open"
copy_from_editor '#ffff00' "$E2E_HOME/handed.png"
wl_same_pixels "$E2E_HOME/handed.png" "$handed"
echo "a file handed over: ok"

# 7. The settings window. Neither desktop takes global shortcuts from programs here: the hotkeys
# tab says so in the window's own words, read off the screen, and names each action's command.
# The words on the screen where it differs from the desktop, into read.txt, and as
# "left top width height text" per word, in screen pixels, into words.txt.
read_screen() {
  local box
  wl_reference "$E2E_HOME/now.png" || e2e_fail "no picture of the screen"
  box=$(compare -compose src -highlight-color white -lowlight-color black "$E2E_HOME/now.png" \
    "$E2E_HOME/desktop.png" png:- 2>/dev/null |
    convert png:- -fill black -draw "rectangle 0,0 $screen_width,$top_bar" -format '%@' info: \
      2>/dev/null)
  read -r -a at <<<"${box//[x+]/ }"
  convert "$E2E_HOME/now.png" -crop "$box" +repage -negate -resize 200% "$E2E_HOME/read.png"
  tesseract "$E2E_HOME/read.png" - -l deu tsv 2>/dev/null |
    awk -F'\t' -v x="${at[2]}" -v y="${at[3]}" 'NR > 1 && $12 != "" {
      print int(x + $7 / 2), int(y + $8 / 2), int($9 / 2), int($10 / 2), $12 }' >"$E2E_HOME/words.txt"
  awk '{ print $5 }' "$E2E_HOME/words.txt" | tr '\n' ' ' >"$E2E_HOME/read.txt"
}
# Waits until the screen shows the text, words apart by single spaces.
wait_text() {  # <text> <what>
  for _ in $(seq 50); do
    read_screen
    grep -qF -- "$1" "$E2E_HOME/read.txt" && return 0
    e2e_check_alive
    sleep 0.1
  done
  e2e_fail "$2: $(cat "$E2E_HOME/read.txt")"
}
wl_later "$program" settings
wait_text "Allgemein Tastenkürzel T3 Code" "the settings window did not show its tabs"
read -r x y width height _ < <(awk '$5 == "Tastenkürzel" { print; exit }' "$E2E_HOME/words.txt")
click $((x + width / 2)) $((y + height / 2))
wait_text "Dieser Desktop vergibt Tastenkürzel in seinen eigenen Tastatureinstellungen." \
  "no note that the desktop assigns the shortcuts"
for id in capture-fullscreen capture-area recognize-text record-area show-app; do
  grep -qE -- "tovrin -+ ?action $id" "$E2E_HOME/read.txt" ||
    e2e_fail "no command for $id: $(cat "$E2E_HOME/read.txt")"
done
echo "settings: ok"

e2e_stop
echo "wayland editor_roads ($TOVRIN_TEST_DESKTOP): ok"
