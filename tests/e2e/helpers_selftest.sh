#!/usr/bin/env bash
# The e2e helpers themselves: every wait fails at once, naming the exit status, when the program
# under test has died meanwhile, instead of waiting its time out; and a program that printed a
# GTK critical warning fails the test that ran it. Stand-in programs, no display needed.
here=$(cd "$(dirname "$0")" && pwd)
failures=0

# Runs <steps> in a fresh bash with the helpers loaded and a home of its own; prints its output.
run_steps() {  # <steps>
  bash -c "source '$here/lib.sh'; source '$here/region_lib.sh'; e2e_private_home; $1" 2>&1
}

# Each wait is given far more time than the program lives; the program dies after 0.3 s.
dying="e2e_start sh -c 'echo started; sleep 0.3; exit 3'"
waits=(
  "e2e_wait_for_text \$E2E_HOME/never.txt never 30"
  "e2e_wait_window '^No such window\$' 300"
  "e2e_wait_pixel root 0 0 nothing 30"
  "e2e_wait_colour root red 999999999"
  "e2e_background 'a stand-in' \$E2E_HOME/never.ready sleep 30"
  "e2e_tray_connect \$E2E_HOME/never.txt"
  "wait_overlays 5 600"
  "wait_clip_change \"\$(clipboard_marker)\""
  "e2e_stop"
)
for wait in "${waits[@]}"; do
  out=$(run_steps "$dying; $wait; echo 'the wait ended without noticing'; exit 0")
  status=$?
  if [ "$status" -ne 1 ] || ! grep -qF "the program ended (exit status 3)" <<<"$out"; then
    echo "FAIL: $wait: status $status, output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "$wait: fails at once: ok"
  fi
done

# A GTK critical in the output fails the test whether it stops the program or not; a clean
# output passes.
serving="trap 'exit 0' TERM; while :; do sleep 0.05; done"
critical="echo '(tovrin:1): Gtk-CRITICAL **: 12:00:00.000: gtk_widget_destroy: assertion failed'"
outputs=(
  "1|e2e_start sh -c \"$critical; $serving\"; e2e_stop"
  "1|e2e_start sh -c \"$critical; $serving\"; sleep 0.3"
  "1|e2e_start sh -c \"$critical\"; sleep 0.3; e2e_start sh -c 'exit 0'; sleep 0.3"
  "0|e2e_start sh -c \"echo 'Gtk-Message: fine'; $serving\"; e2e_stop"
)
for entry in "${outputs[@]}"; do
  want=${entry%%|*}
  out=$(run_steps "${entry#*|}; exit 0")
  status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL: ${entry#*|}: status $status instead of $want, output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "GTK criticals, status $want: ok"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures helper checks failed"; exit 1; }
echo "helpers: ok"
