#!/usr/bin/env bash
# `cmake --install` into a temp DESTDIR: exactly the listed files with their modes; the desktop
# entry and the metainfo pass their validators and name each other, the icon and screenshots
# that exist; every icon has its size and shows the program's icon; the manual page renders
# and names every environment variable the program reads. Then the installed program, started
# by its name from the PATH with a fresh HOME, registers its tray item, names itself "tovrin" in
# its start-at-login entry and ends with status 0 on SIGTERM.
#   install_test.sh <build dir> <source dir>
source "$2/tests/e2e/lib.sh"
build=$1 src=$2
id=org.tovrin.kelp-moor
e2e_private_home
dest=$E2E_HOME/dest
prefix=$dest/usr/local

DESTDIR=$dest cmake --install "$build" --prefix /usr/local >"$E2E_HOME/install.txt" 2>&1 ||
  { cat "$E2E_HOME/install.txt"; e2e_fail "cmake --install failed"; }

# The files, no more and no fewer, and nothing outside the prefix.
diff <(sort "$src/tests/install/files.txt") <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  e2e_fail "the installed files differ from tests/install/files.txt"
[ "$(find "$dest" -mindepth 1 -maxdepth 1)" = "$dest/usr" ] || e2e_fail "files outside the prefix"
[ "$(find "$dest/usr" -mindepth 1 -maxdepth 1)" = "$prefix" ] || e2e_fail "files outside the prefix"
[ "$(stat -c %a "$prefix/bin/tovrin")" = 755 ] || e2e_fail "the program is not mode 755"
others=$(find "$prefix/share" -type f ! -perm 644)
[ -z "$others" ] || e2e_fail "not mode 644: $others"

# Desktop entry.
entry=$prefix/share/applications/$id.desktop
out=$(desktop-file-validate "$entry" 2>&1) || e2e_fail "desktop-file-validate: $out"
! grep -qE ': (error|warning):' <<<"$out" || e2e_fail "desktop-file-validate: $out"
key() { sed -n "s/^$1=//p" "$entry"; }
for expected in "Name=Tovrin" "Exec=tovrin %f" "Icon=$id" "Categories=Graphics;Utility;" \
  "Terminal=false" "MimeType=image/png;image/jpeg;image/gif;image/webp;image/tiff;image/bmp;"; do
  grep -qxF "$expected" "$entry" || e2e_fail "the desktop entry lacks $expected"
done
[[ $(key Comment) == *werkzeug* ]] || e2e_fail "no German Comment: $(key Comment)"

# Metainfo: valid, launches this entry, this release, screenshots that exist in docs/screenshots/.
metainfo=$prefix/share/metainfo/$id.metainfo.xml
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || e2e_fail "appstreamcli: $out"
xml() { python3 -c 'import sys, xml.etree.ElementTree as E
for e in E.parse(sys.argv[1]).getroot().iterfind(sys.argv[2]): print(e.text if sys.argv[3] == "." else e.get(sys.argv[3]))' \
  "$metainfo" "$1" "$2"; }
[ "$(xml launchable .)" = "$id.desktop" ] || e2e_fail "launchable: $(xml launchable .)"
[ "$(xml id .)" = "$id" ] || e2e_fail "id: $(xml id .)"
[ "$(xml releases/release version)" = 0.4.0 ] || e2e_fail "release: $(xml releases/release version)"
[ "$(xml summary .)" = "$(key Comment)" ] || e2e_fail "summary and Comment differ"
shots=$(xml screenshots/screenshot/image .)
[ "$(wc -l <<<"$shots")" -ge 2 ] || e2e_fail "fewer than two screenshots"
while read -r url; do
  relative=docs/screenshots/${url##*/docs/screenshots/}
  [[ $url == https://*/$relative ]] || e2e_fail "screenshot $url is not below docs/screenshots/"
  [ -f "$src/$relative" ] || e2e_fail "screenshot $relative is not in the repository"
done <<<"$shots"

# Icons: each PNG has its size; each, and the SVG drawn at 256, looks like the program's icon.
icons=$prefix/share/icons/hicolor
reference=$src/ui/public/icon.png
convert "$icons/scalable/apps/$id.svg" -background none -resize 256x256 "$E2E_HOME/svg.png" ||
  e2e_fail "the SVG does not render"
close_to_icon() {  # <png>: the root-mean-square difference to the program's icon is below 6 %
  local rmse
  convert "$reference" -resize "$(identify -format %wx%h "$1")" "$E2E_HOME/reference.png"
  rmse=$(compare -metric RMSE "$E2E_HOME/reference.png" "$1" null: 2>&1 | sed -E 's/.*\((.*)\)/\1/')
  awk -v r="$rmse" 'BEGIN { exit !(r < 0.06) }' || e2e_fail "$1 differs from the icon by $rmse"
}
close_to_icon "$E2E_HOME/svg.png"
for size in 16 24 32 48 64 128 256 512; do
  png=$icons/${size}x${size}/apps/$id.png
  [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${size}x${size}" ] ||
    e2e_fail "$png: $(identify -format '%m %wx%h' "$png")"
  close_to_icon "$png"
done

# Manual page: renders without warnings, has its sections and names each variable the program
# reads (APPIMAGE is set by an AppImage's own runtime, not by a user).
page=$prefix/share/man/man1/tovrin.1
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$E2E_HOME/man.txt")
[ -z "$warnings" ] || e2e_fail "man: $warnings"
for section in NAME SYNOPSIS DESCRIPTION ARGUMENTS ENVIRONMENT FILES; do
  grep -qx "$section" "$E2E_HOME/man.txt" || e2e_fail "the manual page has no $section"
done
for text in settings.json logs/tovrin.log "autostart/$id.desktop" "tovrin [image]"; do
  grep -qF -- "$text" "$E2E_HOME/man.txt" || e2e_fail "the manual page does not name $text"
done
variables=$(grep -rhoE '(getenv|env)\("[A-Z_]+"\)' "$src/src" | sed -E 's/.*"(.*)".*/\1/' | sort -u)
[ -n "$variables" ] || e2e_fail "no variables found in the sources"
for variable in $variables; do
  [ "$variable" = APPIMAGE ] && continue
  grep -qw -- "$variable" "$E2E_HOME/man.txt" || e2e_fail "the manual page does not name $variable"
done

# The installed program: started by its name from the PATH, with a fresh HOME and a tray host.
# The earlier version's settings ask for start at login, so it writes its entry at start: that
# entry starts it by its name, as the PATH finds it.
earlier=$XDG_CONFIG_HOME/app.tovrin.kelp-moor
mkdir -p "$earlier"
echo '{"launchAtLogin": true}' >"$earlier/settings.json"
registered=$E2E_HOME/watcher.txt
e2e_fake "$registered" status_notifier_watcher.py "$registered"
PATH=$prefix/bin:$PATH e2e_start tovrin
e2e_tray_connect "$registered" || { cat "$E2E_HOME/out.txt"; e2e_fail "no tray item registered"; }
[ "$(readlink "/proc/$E2E_PID/exe")" = "$prefix/bin/tovrin" ] || e2e_fail "not the installed program"
[ "$(e2e_tray_property Title)" = "(<'Tovrin'>,)" ] || e2e_fail "tray title: $(e2e_tray_property Title)"
[ -f "$E2E_SETTINGS" ] || e2e_fail "the fresh HOME got no settings"
autostart=$XDG_CONFIG_HOME/autostart/$id.desktop
grep -qx 'Exec="tovrin"' "$autostart" || e2e_fail "start at login: $(cat "$autostart" 2>&1)"
out=$(desktop-file-validate "$autostart" 2>&1) || e2e_fail "the start-at-login entry: $out"
e2e_stop

# e2e_cleanup removes the whole folder, the installed copy with it.
echo "install_into_destdir: ok"
