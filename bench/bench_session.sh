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

# PSS in kB of one process (/proc/<pid>/smaps_rollup); 0 when it is gone.
bench_pss_kb() {
  awk '/^Pss:/ {print $2; found = 1} END {if (!found) print 0}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0
}

# The program's memory as "<total> <main> <web> <network>" in MB: PSS of the program and of the
# processes it started (WebKit's web and network processes; anything else counts as web).
bench_pss() {
  local main=$1 pid main_kb web_kb=0 net_kb=0 kb
  main_kb=$(bench_pss_kb "$main")
  for pid in $(pgrep -P "$main"); do
    kb=$(bench_pss_kb "$pid")
    if grep -q WebKitNetworkProcess "/proc/$pid/cmdline" 2>/dev/null; then
      net_kb=$((net_kb + kb))
    else
      web_kb=$((web_kb + kb))
    fi
  done
  awk -v m="$main_kb" -v w="$web_kb" -v n="$net_kb" \
    'BEGIN { printf "%.0f %.0f %.0f %.0f\n", (m + w + n) / 1024, m / 1024, w / 1024, n / 1024 }'
}

# One line of the program's memory against a target in MB:   bench_pss_row <pid> <label> <target>
bench_pss_row() {
  local total main web net
  read -r total main web net <<<"$(bench_pss "$1")"
  printf '%s: %s MB (main %s, web %s, network %s) (target ≤ %s MB: %s)\n' "$2" "$total" "$main" \
    "$web" "$net" "$3" "$([ "$total" -le "$3" ] && echo met || echo MISSED)"
}

# What a process holds, for finding where memory goes: its private and anonymous memory, the
# PSS of the software GL's compiler (libLLVM), Mesa/EGL mapped or not, its threads.   bench_process_detail <pid> <name>
bench_process_detail() {
  local anon own llvm gl threads
  anon=$(awk '/^Anonymous:/ {printf "%.0f", $2 / 1024}' "/proc/$1/smaps_rollup" 2>/dev/null)
  # Its own pages, which other programs mapping the same libraries do not change (PSS they do).
  own=$(awk '/^Private_(Clean|Dirty):/ {kb += $2} END {printf "%.0f", kb / 1024}' \
    "/proc/$1/smaps_rollup" 2>/dev/null)
  llvm=$(awk '/^[0-9a-f]+-[0-9a-f]+ / {lib = ($NF ~ /libLLVM/)} lib && /^Pss:/ {kb += $2}
    END {printf "%.0f", kb / 1024}' "/proc/$1/smaps" 2>/dev/null)
  gl=$(grep -cE 'libEGL|libGLX|libgallium|_dri\.so|swrast' "/proc/$1/maps" 2>/dev/null)
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$1/status" 2>/dev/null)
  echo "  $2 (pid $1): private ${own:-?} MB, anon ${anon:-?} MB, libLLVM ${llvm:-0} MB, GL mappings ${gl:-0}, threads ${threads:-?}"
}

# bench_process_detail for the program and each process it started.
bench_details() {
  local pid
  bench_process_detail "$1" main
  for pid in $(pgrep -P "$1"); do
    bench_process_detail "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" | awk '{print $1}' | xargs basename)"
  done
}

# Where the editor's canvas lies at fit zoom: centred in the stage right of rail and options,
# below the toolbar and above the status bar (CSS pixels times the scale). Sets cx cy cw ch,
# window-relative device pixels, for bench_at.   bench_canvas <window> <image w> <image h> <scale>
bench_canvas() {
  local ww wh
  eval "$(xwininfo -id "$1" | awk '/Width:/ {print "ww=" $NF} /Height:/ {print "wh=" $NF}')"
  read -r cx cy cw ch < <(awk -v ww="$ww" -v wh="$wh" -v g="$4" -v iw="$2" -v ih="$3" 'BEGIN {
      sw = ww / g - 312; sh = wh / g - 80
      fit = (sw - 64) / (iw / g); if ((sh - 64) / (ih / g) < fit) fit = (sh - 64) / (ih / g)
      if (fit > 1) fit = 1
      w = iw / g * fit; h = ih / g * fit
      printf "%d %d %d %d\n", (312 + (sw - w) / 2) * g, (48 + (sh - h) / 2) * g, w * g, h * g }')
}

# A point of the canvas from fractions of the image, window-relative.   bench_at <fx> <fy>
bench_at() {
  awk -v fx="$1" -v fy="$2" -v cx="$cx" -v cy="$cy" -v cw="$cw" -v ch="$ch" \
    'BEGIN { printf "%d %d", cx + fx * cw, cy + fy * ch }'
}

# A drag in eight steps from one image fraction to another, after the tool's key (none when "").
#   bench_drag <window> <tool key> <from x> <from y> <to x> <to y> <seconds between steps>
bench_drag() {
  local fx fy tx ty step
  read -r fx fy <<<"$(bench_at "$3" "$4")"
  read -r tx ty <<<"$(bench_at "$5" "$6")"
  [ -n "$2" ] && xdotool key "$2"
  xdotool mousemove --window "$1" "$fx" "$fy" mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$1" $((fx + (tx - fx) * step / 8)) $((fy + (ty - fy) * step / 8))
    sleep "$7"
  done
  xdotool mouseup 1
}
