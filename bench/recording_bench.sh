#!/usr/bin/env bash
# Recording at a display size: our engine (build/bench/recording_bench) against
# `ffmpeg -f x11grab` with the same rate, preset and pixel format, 3 rounds each, alternating,
# while an animator scrolls screen-like content on other cores. Prints per run frames, fps, the
# largest gap between frame times (in frame intervals), CPU seconds and max RSS, then the
# medians and the ratio of CPU medians. Then the real program records the whole screen (the
# session is that size) for as long, on the same cores: CPU seconds per recorded second of its
# main and web processes (utime + stime from /proc/PID/stat over the recording, web = every
# process it started) against ffmpeg's median.
#   bench/recording_bench.sh                 both sets: 1920x1080 10 s on cores 0,1, then
#                                            3840x2160 10 s on all cores
#   bench/recording_bench.sh WxH [seconds] [cores] [preset]
# The preset defaults to the program's own choice for the size; ffmpeg gets the same one.
# Screen images come from $TOVRIN_SCREENS_DIR, else from shared/fixtures/screens beside the
# checkout. Runs its own X session (tools/xsession.sh); the machine's load goes into the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  "$0" 1920x1080 10 0,1
  "$0" 3840x2160 10 "0-$(($(nproc) - 1))"
  exit
fi
size=$1
seconds=${2:-10}
cores=${3:-0,1}
w=${size%x*}
h=${size#*x}
preset=${4:-$(build/bench/recording_bench preset "$w" "$h")}

if [ -z "${RECORDING_BENCH_INNER:-}" ]; then
  exec env RECORDING_BENCH_INNER=1 tools/xsession.sh --size "$size" -- "$0" "$size" "$seconds" "$cores" "$preset"
fi

screens=${TOVRIN_SCREENS_DIR:-}
for dir in ../shared/fixtures/screens ../../shared/fixtures/screens /work/shared/fixtures/screens; do
  [ -z "$screens" ] && [ -f "$dir/ui4k.png" ] && screens=$dir
done
[ -n "$screens" ] || { echo "no screen images: set TOVRIN_SCREENS_DIR" >&2; exit 1; }
screen=$screens/ui1080.png
[ "$w" -gt 1920 ] && screen=$screens/ui4k.png
rate=$(awk -v w="$w" -v h="$h" 'BEGIN { r = w * h * 30 * 0.15; if (r < 1e6) r = 1e6; printf "%d", r }')
all=$(nproc)
others=$(python3 -c "import sys; c=set(int(x) for x in sys.argv[1].replace('-', ',').split(',')); print(','.join(str(i) for i in range($all) if i not in c) or '0')" "$cores")
tmp=$(mktemp -d)
trap 'kill "$animator" 2>/dev/null; rm -rf "$tmp"' EXIT

taskset -c "$others" ffplay -loglevel error -an -noborder -left 0 -top 0 -f lavfi \
  -i "movie=$screen:loop=0,setpts=N/30/TB,scroll=vertical=0.004" &
animator=$!
sleep 2

# frames fps gap(in intervals) of a file
probe() {
  ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$1" | sort -n |
    awk 'NR > 1 { g = $1 - last; if (g > gap) gap = g } { if (NR == 1) first = $1; last = $1; n++ }
         END { d = last - first + 1 / 30; printf "%d %.2f %.2f", n, n / d, gap * 30 }'
}
# cpu_s max_rss_mb of a command
measure() {
  /usr/bin/time -f "%U %S %M" -o "$tmp/time" "$@" >/dev/null 2>"$tmp/err" || { cat "$tmp/err"; exit 1; }
  awk '{ printf "%.2f %.1f", $1 + $2, $3 / 1024 }' "$tmp/time"
}

echo "size $size, ${seconds} s, cores $cores, preset $preset, rate $rate, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-7s %6s %6s %6s %7s %8s\n" run frames fps gap cpu_s rss_mb
for round in 1 2 3; do
  for who in ours ffmpeg; do
    out=$tmp/$who-$round.mp4
    if [ "$who" = ours ]; then
      figures=$(measure taskset -c "$cores" build/bench/recording_bench "$w" "$h" "$seconds" "$out" "$preset")
    else
      figures=$(measure taskset -c "$cores" ffmpeg -v error -f x11grab -framerate 30 -video_size "$size" \
        -i "$DISPLAY" -t "$seconds" -fps_mode passthrough -pix_fmt yuv420p -b:v "$rate" -c:v libx264 -preset "$preset" "$out")
    fi
    read -r frames fps gap <<<"$(probe "$out")"
    read -r cpu rss <<<"$figures"
    printf "%-7s %6d %6.2f %6.2f %7.2f %8.1f\n" "$who" "$frames" "$fps" "$gap" "$cpu" "$rss" | tee -a "$tmp/rows"
  done
done
# CPU seconds (utime + stime) of the program "<main> <started processes>".
program_cpu() {
  local ticks pid web=0 main
  ticks=$(getconf CLK_TCK)
  main=$(awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / t }' "/proc/$1/stat")
  for pid in $(pgrep -P "$1"); do
    web=$(awk -v t="$ticks" -v w="$web" '{ sub(/^.*\) /, ""); printf "%.2f", w + ($12 + $13) / t }' \
      "/proc/$pid/stat" 2>/dev/null || echo "$web")
  done
  echo "$main $web"
}
# The program's own recording of the whole screen: "<main cpu_s> <web cpu_s>" over $seconds.
program_round() (
  source tests/e2e/lib.sh
  e2e_saving_home videos '"hotkeys": {"recordFullscreen": "CmdOrCtrl+Shift+5"}'
  e2e_fake "$E2E_HOME/notes.txt" notification_daemon.py "$E2E_HOME/notes.txt"
  e2e_start taskset -c "$cores" build/tovrin
  e2e_prepare_fullscreen_recording ctrl+shift+5
  sleep 1
  xdotool key ctrl+shift+5
  for _ in $(seq 100); do [ -n "$(find "$E2E_SAVE_FOLDER" -name '*.mp4')" ] && break; sleep 0.05; done
  [ -n "$(find "$E2E_SAVE_FOLDER" -name '*.mp4')" ] || e2e_fail "the recording did not start"
  sleep 1  # past the start-up
  read -r main0 web0 <<<"$(program_cpu "$E2E_PID")"
  sleep "$seconds"
  read -r main1 web1 <<<"$(program_cpu "$E2E_PID")"
  xdotool key ctrl+shift+5
  e2e_wait_for_text "$E2E_HOME/notes.txt" "Bildschirmaufnahme gesichert" 35 >/dev/null ||
    e2e_fail "the recording was not saved"
  e2e_stop
  read -r frames fps _ <<<"$(probe "$(find "$E2E_SAVE_FOLDER" -name '*.mp4')")"
  awk -v a="$main0" -v b="$main1" -v c="$web0" -v d="$web1" -v f="$frames" -v r="$fps" \
    'BEGIN { printf "%.2f %.2f %d %.2f", b - a, d - c, f, r }'
)

med() { awk -v who="$1" -v col="$2" '$1 == who { print $col }' "$tmp/rows" | sort -n | sed -n 2p; }
echo "median fps: ours $(med ours 3), ffmpeg $(med ffmpeg 3); median largest gap: ours $(med ours 4), ffmpeg $(med ffmpeg 4)"
echo "median RSS MB: ours $(med ours 6), ffmpeg $(med ffmpeg 6)"
echo "median CPU s: ours $(med ours 5), ffmpeg $(med ffmpeg 5), ratio $(awk -v a="$(med ours 5)" -v b="$(med ffmpeg 5)" 'BEGIN { printf "%.2f", a / b }')"

for round in 1 2 3; do
  read -r main web frames fps <<<"$(program_round)"
  echo "program $main $web $fps" >>"$tmp/program"
  printf "%-7s main %6.2f web %6.2f cpu_s over %d s, file %d frames, %.2f fps\n" program "$main" "$web" \
    "$seconds" "$frames" "$fps"
done
pmed() { awk -v col="$1" '{ print $col }' "$tmp/program" | sort -n | sed -n 2p; }
ptotal=$(awk '{ print $2 + $3 }' "$tmp/program" | sort -n | sed -n 2p)
# A loaded machine drops frames, and fewer frames cost less: the median fps of both goes along.
awk -v m="$(pmed 2)" -v w="$(pmed 3)" -v t="$ptotal" -v f="$(med ffmpeg 5)" -v s="$seconds" -v size="$size" \
  -v pf="$(pmed 4)" -v ff="$(med ffmpeg 3)" 'BEGIN {
  printf "median CPU of the program (main + web) per recorded second, %s: %.3f s (main %.3f, web %.3f) at %.2f fps, ffmpeg %.3f s at %.2f fps, %.2f× ffmpeg (target ≤ 0.8×); per frame %.2f×\n",
    size, t / s, m / s, w / s, pf, f / s, ff, t / f, (t / pf) / (f / ff) }'
