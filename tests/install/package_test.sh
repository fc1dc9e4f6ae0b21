#!/usr/bin/env bash
# `cpack -G DEB` from this build into a temp folder: tovrin_<version>_amd64.deb holds the
# installed files under /usr (the manual page and changelog compressed), owned by root; its
# Depends come from the libraries the program and its modules link (WebKitGTK, GTK, Tesseract,
# ZXing, libavcodec, libavformat, libyuv, libcurl; not libswscale) plus the OCR data; its
# maintainer scripts refresh the icon cache; lintian finds no error. Never installed here.
#   package_test.sh <build dir> <source dir>
set -uo pipefail
build=$1 src=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.txt" 2>&1) || { cat "$out/cpack.txt"; fail "cpack failed"; }
deb=$out/tovrin_0.4.0_amd64.deb
[ -f "$deb" ] || { ls "$out"; fail "no tovrin_0.4.0_amd64.deb"; }

dpkg-deb --info "$deb" >"$out/info.txt" || fail "dpkg-deb --info failed"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tovrin ] || fail "Package: $(field Package)"
[ "$(field Version)" = 0.4.0 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends | tr ',' '\n' | sed -E 's/^ *//; s/ .*//')
for pattern in 'libwebkit2gtk-4\.1-[0-9]+' 'libgtk-3-[0-9]+' 'libtesseract[0-9]+' \
  'libzxing[0-9]+' 'libavcodec[0-9]+' 'libavformat[0-9]+' 'libyuv[0-9]+' \
  'libcurl4' 'libc6' 'tesseract-ocr-deu' 'tesseract-ocr-eng'; do
  grep -qxE "$pattern" <<<"$depends" || fail "Depends names no $pattern: $(field Depends)"
done
# The resampler is our own: nothing in the package links libswscale.
! grep -qE '^libswscale' <<<"$depends" || fail "Depends names libswscale: $(field Depends)"
for script in postinst postrm; do
  grep -qE "^ +[0-9]+ bytes, +[0-9]+ lines +\* +$script " "$out/info.txt" ||
    { cat "$out/info.txt"; fail "no executable $script"; }
done

# The files: the installed ones under /usr, the manual page compressed, plus the changelog.
dpkg-deb --contents "$deb" >"$out/contents.txt" || fail "dpkg-deb --contents failed"
expected=$( (sed 's|^share/man/man1/tovrin.1$|&.gz|' "$src/tests/install/files.txt"
  echo share/doc/tovrin/changelog.gz) | sed 's|^|usr/|' | sort)
actual=$(awk '$1 !~ /^d/ { print $6 }' "$out/contents.txt" | sed 's|^\./||' | sort)
diff <(echo "$expected") <(echo "$actual") || fail "the package's files differ"
! grep -q ' \./usr/local' "$out/contents.txt" || fail "something under /usr/local"
owners=$(awk '{ print $2 }' "$out/contents.txt" | sort -u)
[ "$owners" = root/root ] || fail "owners: $owners"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/tovrin >"$out/tovrin" || fail "no program"
file "$out/tovrin" | grep -q ', stripped' || fail "the program is not stripped"

# Exit status 0: lintian ran and found no error-level tag (warnings are shown, not failed).
lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1
status=$?
cat "$out/lintian.txt"
[ "$status" -eq 0 ] && ! grep -q '^E: ' "$out/lintian.txt" || fail "lintian: status $status"
echo "debian_package: ok"
