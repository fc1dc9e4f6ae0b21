# Helpers for end-to-end tests of the real program. Source it; needs DISPLAY and a session bus
# (tools/xsession.sh provides both).
set -u

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }

# Fails the test at once when the program that e2e_start started has ended by itself, with its
# exit status and the end of its output. Every wait here calls it each round, so a program that
# died is not waited for until the test's time runs out. Inside $(...) only that subshell
# ends; its caller sees the wait fail.
e2e_check_alive() {
  [ -n "${E2E_PID:-}" ] || return 0
  kill -0 "$E2E_PID" 2>/dev/null && return 0
  local status=unknown
  if [ "$BASHPID" = "$$" ]; then
    wait "$E2E_PID" 2>/dev/null
    status=$?
    E2E_PID=
  fi
  echo "--- the program's output, last lines:" >&2
  tail -n 40 "$E2E_HOME/out.txt" >&2 2>/dev/null
  e2e_fail "the program ended (exit status $status) while the test waited for it"
}

# A GTK critical warning is a programming error that GTK only prints: the program's output
# must hold none.
e2e_gtk_criticals() {
  [ -f "$E2E_HOME/out.txt" ] && grep -E '(Gtk|Gdk)-CRITICAL' "$E2E_HOME/out.txt"
}
e2e_check_output() {
  if e2e_gtk_criticals >&2; then
    e2e_fail "the program printed GTK critical warnings (above)"
  fi
  return 0
}

# A private home: settings, state and runtime folders of the run under test.
e2e_private_home() {
  E2E_HOME=$(mktemp -d)
  export HOME=$E2E_HOME
  export XDG_CONFIG_HOME=$E2E_HOME/config
  export XDG_STATE_HOME=$E2E_HOME/state
  export XDG_DATA_HOME=$E2E_HOME/data
  export XDG_CACHE_HOME=$E2E_HOME/cache
  export XDG_RUNTIME_DIR=$E2E_HOME/runtime
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  E2E_LOG=$XDG_STATE_HOME/org.tovrin.kelp-moor/logs/tovrin.log
  E2E_SETTINGS=$XDG_CONFIG_HOME/org.tovrin.kelp-moor/settings.json
  mkdir -p "$(dirname "$E2E_SETTINGS")"
  E2E_FAKES=()
  trap 'e2e_cleanup' EXIT
}

# Writes the run's settings file: the welcome counts as shown, plus the given members, each a
# JSON "name": value.
e2e_settings() {  # [member...]
  local json='{"welcomeShown": true' member
  for member in "$@"; do json+=", $member"; done
  echo "$json}" >"$E2E_SETTINGS"
}

# The member "afterCapture" for e2e_settings, its show, copy and save true or false.
e2e_after_capture() {  # <show> <copy> <save>
  echo "\"afterCapture\": {\"show\": $1, \"copy\": $2, \"save\": $3}"
}

# A private home whose settings save into the folder $E2E_HOME/<name>, made there and named by
# E2E_SAVE_FOLDER, with the given members besides (see e2e_settings).
e2e_saving_home() {  # <folder name> [member...]
  e2e_private_home
  E2E_SAVE_FOLDER=$E2E_HOME/$1
  shift
  mkdir -p "$E2E_SAVE_FOLDER"
  e2e_settings "\"saveFolder\": \"$E2E_SAVE_FOLDER\"" "$@"
}

# Renders the text file's lines as the recognition tests read them: dark DejaVu Sans on white.
e2e_render_text() {  # <text file> <png>
  pango-view -q --dpi=96 --margin=12 --font="DejaVu Sans 26px" --foreground='#1e1e1e' \
    --background='#ffffff' --output="$2" "$1" || e2e_fail "could not render $1"
}

# Starts a stand-in program in the background and waits up to E2E_READY_SECONDS (30 s: a python3
# fake takes seconds to start on a loaded machine) for the file it writes once it is ready;
# e2e_cleanup stops it. <name> says what did not start.
e2e_background() {  # <name> <ready file> <command> [args...]
  local name=$1 ready=$2
  shift 2
  "$@" &
  E2E_FAKES+=($!)
  for _ in $(seq $((${E2E_READY_SECONDS:-30} * 20))); do
    [ -f "$ready" ] && return 0
    e2e_check_alive
    sleep 0.05
  done
  e2e_fail "$name did not start"
}

# Starts a fake service from tests/fakes (python3-dbus or xcb) in the background and waits for
# the file it writes once it is ready; e2e_cleanup stops it.
#   e2e_fake <ready file> <script> [args...]
e2e_fake() {
  local ready=$1 script=$2
  shift 2
  # Debian's python3 has the dbus and gi modules; another one first on PATH may not.
  e2e_background "the fake $script" "$ready" \
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../fakes/$script" "$@"
}

# Also fails a test that would pass when the last program's output holds a GTK critical.
e2e_cleanup() {
  for pid in "${E2E_FAKES[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  if [ -n "${E2E_PID:-}" ] && kill -0 "$E2E_PID" 2>/dev/null; then
    kill -KILL "$E2E_PID" 2>/dev/null
    # Gone before the next test starts one: it would still own the program's name on the bus.
    wait "$E2E_PID" 2>/dev/null
  fi
  local critical=0
  if e2e_gtk_criticals >&2; then
    echo "FAIL: the program printed GTK critical warnings (above)" >&2
    critical=1
  fi
  rm -rf "$E2E_HOME"
  [ "$critical" -eq 0 ] || exit 1
}

# Starts the program in the background; its output goes to $E2E_HOME/out.txt (the output of
# the program started before, if any, is checked first).
e2e_start() {
  e2e_check_output
  "$@" >"$E2E_HOME/out.txt" 2>&1 &
  E2E_PID=$!
}

# True once the process holds or takes SIGTERM (bit 15 of SigBlk or SigCgt): before that, while
# its libraries still load, the signal's default action would end it. Until the program is
# executed the process is a copy of this shell, whose traps count for nothing.
e2e_takes_sigterm() {
  local mask
  [ "$(readlink "/proc/$1/exe" 2>/dev/null)" != "$(readlink /proc/$$/exe)" ] || return 1
  for mask in $(awk '/^Sig(Blk|Cgt):/ {print $2}' "/proc/$1/status" 2>/dev/null); do
    (((0x$mask >> 14) & 1)) && return 0
  done
  return 1
}

# Waits up to <seconds> for the program to end, which must exit 0; <what> names what ended it.
e2e_wait_exit() {  # <seconds> <what>
  for _ in $(seq $(($1 * 10))); do kill -0 "$E2E_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$E2E_PID" 2>/dev/null && e2e_fail "$2 did not end the program within $1 s"
  wait "$E2E_PID"
  local status=$?
  E2E_PID=
  [ "$status" -eq 0 ] || e2e_fail "exit status $status after $2"
}

# Ends the program with SIGTERM: it must exit 0 within $1 seconds (default 5). Its log is
# complete afterwards.
e2e_stop() {  # [seconds]
  for _ in $(seq 100); do
    e2e_takes_sigterm "$E2E_PID" && break
    e2e_check_alive
    sleep 0.1
  done
  e2e_check_alive
  kill -TERM "$E2E_PID"
  e2e_wait_exit "${1:-5}" SIGTERM
  e2e_check_output
}

# Waits until the file contains the text (grep -F), at most $3 seconds (default 10).
e2e_wait_for_text() {
  local file=$1 text=$2 limit=${3:-10}
  local deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    [ -f "$file" ] && grep -qF -- "$text" "$file" && return 0
    if ! kill -0 "${E2E_PID:-$$}" 2>/dev/null; then
      # What the program wrote just before it ended counts.
      [ -f "$file" ] && grep -qF -- "$text" "$file" && return 0
      e2e_check_alive
    fi
    sleep 0.1
  done
  return 1
}

# Web processes that are children of pid.
e2e_web_children() {
  pgrep -P "$1" -f 'WebKit(Web|Network)Process' || true
}

# Waits until the file holds the text (grep -F) on at least <count> lines, at most [seconds]
# (default 30).
e2e_wait_for_count() {  # <file> <text> <count> [seconds]
  local deadline=$((SECONDS + ${4:-30}))
  while [ $SECONDS -lt $deadline ]; do
    [ "$(grep -cF -- "$2" "$1" 2>/dev/null)" -ge "$3" ] && return 0
    e2e_check_alive
    sleep 0.1
  done
  return 1
}

# Starts the program with a fake StatusNotifierWatcher on the bus, as a tray host has it, and
# connects to the item it registers there (e2e_tray_connect), whose tooltip is "Tovrin".
e2e_tray_start() {  # <program> [args...]
  local registered=$E2E_HOME/watcher.txt tooltip
  e2e_fake "$registered" status_notifier_watcher.py "$registered"
  e2e_start "$@"
  e2e_tray_connect "$registered" || { cat "$E2E_HOME/out.txt"; e2e_fail "no tray item registered"; }
  tooltip=$(e2e_tray_property Title)
  [ "$tooltip" = "(<'Tovrin'>,)" ] || e2e_fail "tooltip: $tooltip"
}

# The tray menu under the default settings, as e2e_tray_layout prints it without the ids: with
# the hotkeys as shortcuts ("keys"), or with no shortcut where no hotkey could be bound
# ("no-keys").
e2e_tray_default_menu() {  # keys|no-keys
  local menu
  menu=$(cat <<'TEXT'
Bildschirmaufnahme (Bereich) …	Control+Alt+r
Bildschirmaufnahme (Vollbild)	Control+Alt+f
-	
Vollbild aufnehmen	Control+Shift+1
Bereich aufnehmen	Control+Shift+2
Bereich in T3 Code einfügen	Control+Alt+t
Bereich wiederholen	
Aktives Fenster aufnehmen	
Fenster wählen …	
-	
Text / QR-Code erkennen	Control+Alt+o
Bild aus Zwischenablage	
Bild öffnen …	
-	
Editor zeigen	
Einstellungen …	
Nach Updates suchen …	
-	
Tovrin beenden	
TEXT
)
  if [ "$1" = keys ]; then echo "$menu"; else echo "$menu" | cut -f1 | sed 's/$/	/'; fi
}

# Waits up to [seconds] (default 10) until the tray menu is the expected one (lines as
# e2e_tray_default_menu prints them): the program rebuilds it when the desktop answers later.
e2e_tray_wait_menu() {  # <expected> [seconds]
  local deadline=$((SECONDS + ${2:-10})) actual
  while :; do
    actual=$(e2e_tray_layout | cut -f2-) || e2e_fail "GetLayout failed"
    [ "$actual" = "$1" ] && return 0
    [ $SECONDS -lt $deadline ] || break
    e2e_check_alive
    sleep 0.1
  done
  diff <(echo "$1") <(echo "$actual")
  e2e_fail "the menu layout differs"
}

# The quit item ends the program with status 0, and it never warned of a missing tray.
e2e_tray_quit() {
  e2e_tray_click "Tovrin beenden"
  e2e_wait_exit 10 "the quit item"
  ! grep -qF "Kein Infobereich gefunden" "$E2E_LOG" ||
    e2e_fail "warned of a missing tray although a watcher was there"
}

# The program's tray item, as the fake watcher recorded it last (tests/fakes/
# status_notifier_watcher.py): sets E2E_TRAY_NAME, E2E_TRAY_PATH and E2E_TRAY_MENU. Waits up to
# 30 s for a registration.
e2e_tray_connect() {  # <watcher record file>
  e2e_wait_for_text "$1" "/" 30 || return 1
  read -r E2E_TRAY_NAME E2E_TRAY_PATH < <(tail -n1 "$1")
  E2E_TRAY_MENU=$(e2e_tray_property Menu | sed -E "s/.*objectpath '([^']*)'.*/\1/")
}

# A property of the tray item in gdbus's notation, e.g. "(<'Tovrin'>,)".
e2e_tray_property() {  # <name>
  gdbus call --session --dest "$E2E_TRAY_NAME" --object-path "$E2E_TRAY_PATH" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}

# The tray menu as lines "id<TAB>label<TAB>shortcut" ("-" labels a separator).
e2e_tray_layout() {
  gdbus call --session --dest "$E2E_TRAY_NAME" --object-path "$E2E_TRAY_MENU" \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' |
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/dbusmenu_layout.py"
}

# The id of the tray menu's item with this label; nothing when there is none.
e2e_tray_item_id() {  # <label>
  e2e_tray_layout | awk -F'\t' -v label="$1" '$2 == label { print $1 }'
}

# Sends "clicked" to the tray menu's item with this label, as a tray host does.
e2e_tray_click() {  # <label>
  local id
  id=$(e2e_tray_item_id "$1")
  [ -n "$id" ] || e2e_fail "no tray item labelled $1"
  gdbus call --session --dest "$E2E_TRAY_NAME" --object-path "$E2E_TRAY_MENU" \
    --method com.canonical.dbusmenu.Event -- "$id" clicked '<int32 0>' 0 >/dev/null ||
    e2e_fail "Event for $1 failed"
}

# The first visible window of the program whose name matches, as it is now; nothing when none
# shows. (--all: without it xdotool takes a window that is the program's or has that name.)
e2e_visible_window() {  # <name pattern>
  xdotool search --all --onlyvisible --pid "$E2E_PID" --name "$1" 2>/dev/null | head -n1
}

# The first visible window of the program whose name matches, waited for up to [polls] tenths of
# a second (default 150: 15 s); prints its id, or nothing and fails when none showed.
e2e_wait_window() {  # <name pattern> [polls]
  local found=
  for _ in $(seq "${2:-150}"); do
    found=$(e2e_visible_window "$1")
    [ -n "$found" ] && break
    e2e_check_alive
    sleep 0.1
  done
  echo "$found"
  [ -n "$found" ]
}

# The colour of one pixel of the window, as RRGGBB.
e2e_pixel() {  # <window> <x> <y>
  import -window "$1" "$E2E_HOME/pixel.png" 2>/dev/null
  convert "$E2E_HOME/pixel.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6
}

# Waits until that pixel of the window shows the colour, at most [seconds] (default 10).
e2e_wait_pixel() {  # <window> <x> <y> <RRGGBB> [seconds]
  local deadline=$((SECONDS + ${5:-10}))
  while [ $SECONDS -lt $deadline ]; do
    [ "$(e2e_pixel "$1" "$2" "$3")" = "$4" ] && return 0
    e2e_check_alive
    sleep 0.1
  done
  return 1
}

# How many pixels of the image file have the colour (within the fuzz, e.g. 6%, if one is given);
# 0 when the file cannot be read.
e2e_colour_count() {  # <image file> <colour> [fuzz]
  convert "$1" ${3:+-fuzz "$3"} -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}

# Waits up to 10 s until a screenshot of the window shows at least <least> pixels of the colour;
# E2E_COLOUR_COUNT holds the last count.
e2e_wait_colour() {  # <window> <colour> <least> [fuzz]
  E2E_COLOUR_COUNT=0
  for _ in $(seq 100); do
    import -window "$1" "$E2E_HOME/colour.png" 2>/dev/null
    E2E_COLOUR_COUNT=$(e2e_colour_count "$E2E_HOME/colour.png" "$2" "${4:-}")
    [ "$E2E_COLOUR_COUNT" -ge "$3" ] && return 0
    e2e_check_alive
    sleep 0.1
  done
  return 1
}

# The keys, other than modifiers and F12, that the key window of e2e_press_hotkey received
# before each F12, one line per F12 (empty when none came).
e2e_keys_before_sentinels() {  # <xev output>
  awk '/^KeyPress event/ { press = 1; next }
    press && /keysym/ {
      press = 0
      name = $0; sub(/.*keysym 0x[0-9a-f]+, /, "", name); sub(/\).*/, "", name)
      if (name == "F12") { print keys; keys = "" }
      else if (name !~ /^(Shift|Control|Alt|Super|Meta|ISO_Level3)_/) keys = keys " " name
    }' "$1"
}

# The keys, other than modifiers and F12, that the key window received after its last F12.
e2e_keys_after_last_sentinel() {  # <xev output>
  awk '/^KeyPress event/ { press = 1; next }
    press && /keysym/ {
      press = 0
      name = $0; sub(/.*keysym 0x[0-9a-f]+, /, "", name); sub(/\).*/, "", name)
      if (name == "F12") keys = ""
      else if (name !~ /^(Shift|Control|Alt|Super|Meta|ISO_Level3)_/) keys = keys " " name
    }
    END { print keys }' "$1"
}

# Presses the hotkey once the program has grabbed it (it grabs its hotkeys a while after its
# start, and a press before is lost): a window of the test's own has the focus, and each try
# presses the key and then F12; while the key still reaches that window ahead of the F12, the
# program has not taken it and the try repeats. So the program gets exactly one press, however
# long it then takes to act on it. The window is gone again afterwards.
e2e_press_hotkey() {  # <xdotool key>
  local keys=$E2E_HOME/keys.txt window= tries lines
  stdbuf -oL xev -name e2e-keys -geometry 40x40+0+0 -event keyboard >"$keys" 2>&1 &
  local xev=$!
  for _ in $(seq 300); do
    window=$(xdotool search --name '^e2e-keys$' 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    e2e_check_alive
    sleep 0.1
  done
  [ -n "$window" ] || e2e_fail "the key window did not open"
  xdotool windowfocus --sync "$window" >/dev/null 2>&1 || e2e_fail "the key window took no focus"
  for tries in $(seq 120); do
    xdotool key "$1" F12
    # Every F12 arrives: wait for this one.
    for _ in $(seq 300); do
      lines=$(e2e_keys_before_sentinels "$keys" | wc -l)
      [ "$lines" -ge "$tries" ] && break
      e2e_check_alive
      sleep 0.1
    done
    if [ "$lines" -lt "$tries" ]; then
      # Neither the key nor the F12 came: the program took the key and its overlay took the
      # keyboard before the F12 followed (a loaded machine can pause xdotool between the two).
      [ -z "$(e2e_keys_after_last_sentinel "$keys")" ] && break
      e2e_fail "F12 never reached the key window"
    fi
    [ -z "$(e2e_keys_before_sentinels "$keys" | tail -n1)" ] && break
    sleep 0.25
  done
  kill "$xev"
  wait "$xev" 2>/dev/null
  [ -z "$(e2e_keys_before_sentinels "$keys" | tail -n1)" ] || [ "$lines" -lt "$tries" ] ||
    e2e_fail "the program never took $1"
  for _ in $(seq 100); do
    [ -z "$(xdotool search --name '^e2e-keys$' 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  e2e_fail "the key window stayed"
}

# Presses the full-screen recording hotkey once the program has grabbed it and waits until the
# recording bar shows: a recording is prepared.
e2e_prepare_fullscreen_recording() {  # <xdotool key>
  e2e_press_hotkey "$1"
  e2e_wait_window '^Bildschirmaufnahme$' 600 >/dev/null && return 0
  cat "$E2E_HOME/out.txt"
  e2e_fail "the hotkey did not prepare a recording"
}
