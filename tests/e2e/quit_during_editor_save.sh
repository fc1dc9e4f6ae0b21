#!/usr/bin/env bash
# SIGTERM while the editor saves a marked 1600 x 1000 image (0, 20 and 100 ms after the save's
# task began): the program waits for the save, exits 0, and the save folder holds exactly the
# complete image, no temporary file.
source "$(dirname "$0")/lib.sh"
program=$1
e2e_saving_home saved
saved=$E2E_SAVE_FOLDER
image=$E2E_HOME/noise.png
# Noise below, for a PNG that takes the encoder a while (the quit comes while the save runs);
# white above, where the page's drawing shows.
convert -size 1600x500 xc:'#ffffff' \( -size 1600x500 xc: +noise Random \) -append "$image"

# True while a thread of the program's command pool or its image bands works on the save (runs
# or writes: state R or D; an idle one sleeps).
writing() {
  local stat line
  for stat in /proc/"$E2E_PID"/task/*/stat; do
    read -r line <"$stat" 2>/dev/null || continue
    [[ "$line" =~ ^[0-9]+\ \((pool|bands)\)\ [RD] ]] && return 0
  done
  return 1
}

caught=0
for delay in 0 0.02 0.1; do
  rm -f "$saved"/* "$saved"/.??*
  e2e_start "$program" "$image"
  editor=$(e2e_wait_window '^Tovrin$')
  [ -n "$editor" ] || { cat "$E2E_HOME/out.txt"; e2e_fail "the editor did not open"; }
  e2e_wait_colour "$editor" '#ffffff' 20000 || e2e_fail "the image was not shown"
  xdotool windowactivate --sync "$editor" 2>/dev/null || xdotool windowfocus --sync "$editor"
  # A rectangle in the white upper half of the shown image.
  eval "$(xdotool getwindowgeometry --shell "$editor")"
  x=$((WIDTH / 2 + 150)) y=$((HEIGHT / 2 - 80))
  xdotool key r
  xdotool mousemove --window "$editor" $((x - 60)) $((y - 40)) mousedown 1
  for step in 1 2 3 4 5; do
    xdotool mousemove --window "$editor" $((x - 60 + step * 20)) $((y - 40 + step * 8))
    sleep 0.02
  done
  xdotool mouseup 1
  e2e_wait_colour "$editor" '#e5383b' 200 || e2e_fail "the mark was not drawn"

  xdotool key ctrl+s
  seen=
  for _ in $(seq 3000); do
    writing && { seen=1; break; }
    [ -n "$(find "$saved" -mindepth 1)" ] && break
    e2e_check_alive
    sleep 0.005
  done
  [ -n "$seen" ] && caught=$((caught + 1))
  sleep "$delay"
  e2e_stop 20

  mapfile -t files < <(find "$saved" -mindepth 1 -maxdepth 1)
  [ "${#files[@]}" -eq 1 ] || e2e_fail "after a quit ${delay} s into the save: ${files[*]:-no file}"
  case $(basename "${files[0]}") in
    Tovrin\ *.png | Tovrin\ *.jpg) ;;  # the format the image's colours ask for
    *) e2e_fail "a file that is no capture was left: $(basename "${files[0]}")" ;;
  esac
  [ "$(identify -format '%wx%h' "${files[0]}")" = "1600x1000" ] &&
    convert -regard-warnings "${files[0]}" null: 2>/dev/null ||
    e2e_fail "the saved file is no complete 1600x1000 image"
done
# On a machine fast enough to save before a look, the quit came after the save instead.
echo "quit_during_editor_save: ${caught} of 3 quits came while the save ran"
