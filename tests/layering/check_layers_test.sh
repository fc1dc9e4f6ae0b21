#!/usr/bin/env bash
# tools/check-layers.py passes on the sources as they are, and on a copy with one breach of
# each kind it fails naming the file and line.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$root/tools/check-layers.py" "$root" >/dev/null || fail "the sources as they are do not pass"

mkdir -p "$work/tools"
cp -r "$root/src" "$work/src"
cp "$root/tools/check-layers.py" "$work/tools/"
check() { "$work/tools/check-layers.py" "$work" && fail "a breach passed: $1" || true; }

printf '#include <gtk/gtk.h>\n' >>"$work/src/capture/monitors.cpp"
line=$(wc -l <"$work/src/capture/monitors.cpp")
out=$(check "GTK in capture")
grep -qF "src/capture/monitors.cpp:$line: GTK and WebKit only in src/shell/" <<<"$out" ||
  fail "GTK in capture not reported at its line: $out"
cp "$root/src/capture/monitors.cpp" "$work/src/capture/monitors.cpp"

printf '#include <xcb/xcb.h>\n' >>"$work/src/files/reveal.cpp"
out=$(check "XCB in files")
grep -qF "src/files/reveal.cpp:" <<<"$out" && grep -qF "XCB and Xlib only in src/platform/x11/" <<<"$out" ||
  fail "XCB in files not reported: $out"
cp "$root/src/files/reveal.cpp" "$work/src/files/reveal.cpp"

# The ports know no display system.
printf '#include <xcb/xcb.h>\n' >>"$work/src/platform/cursor_blend.cpp"
out=$(check "XCB in the ports")
grep -qF "src/platform/cursor_blend.cpp:" <<<"$out" ||
  fail "XCB in the ports not reported: $out"
cp "$root/src/platform/cursor_blend.cpp" "$work/src/platform/cursor_blend.cpp"

# An implementation of the platform used outside the composition root.
sed -i "s/DEPS km_geometry km_platform /DEPS km_geometry km_platform km_platform_x11 /" \
  "$work/src/capture/CMakeLists.txt"
out=$(check "implementation outside the root")
grep -qF "src/capture/CMakeLists.txt: capture declares km_platform_x11" <<<"$out" ||
  fail "an implementation used outside the root not reported: $out"
cp "$root/src/capture/CMakeLists.txt" "$work/src/capture/CMakeLists.txt"

printf '#include "tray/tray.hpp"\n' >>"$work/src/image/crop.cpp"
line=$(wc -l <"$work/src/image/crop.cpp")
out=$(check "undeclared include")
grep -qF "src/image/crop.cpp:$line: image includes tray/tray.hpp but does not declare km_tray" <<<"$out" ||
  fail "undeclared include not reported at its line: $out"
cp "$root/src/image/crop.cpp" "$work/src/image/crop.cpp"

# Appends the line to the copy's file: the check refuses it at that line for the reason.
refused_at_line() {
  local file=$1 text=$2 reason=$3 line out
  printf '%s\n' "$text" >>"$work/$file"
  line=$(wc -l <"$work/$file")
  out=$(check "$text in $file")
  grep -qF "$file:$line: $reason" <<<"$out" || fail "$text in $file not reported at its line: $out"
  cp "$root/$file" "$work/$file"
}

# A thread started past src/threads/, in each way; a std::thread::id or a comment starts none.
for start in 'std::thread t([] {});' 'std::vector<std::jthread> v;' \
  'auto f = std::async(std::launch::async, [] {});' 'pthread_create(&t, nullptr, run, nullptr);' \
  'g_thread_new("x", run, nullptr);'; do
  refused_at_line src/output/export_ops.cpp "$start" "threads start only in src/threads/"
done
printf '%s\n' 'std::thread::id id; // std::thread t;' >>"$work/src/output/export_ops.cpp"
"$work/tools/check-layers.py" "$work" >/dev/null || fail "a thread id or a comment was refused"
cp "$root/src/output/export_ops.cpp" "$work/src/output/export_ops.cpp"

# The starters themselves are for the runner: anywhere else below the root they are refused,
# in the root only in the file named for it.
for start in 'auto t = threads::start("x", [] {}, threads::AtQuit::CutOff);' \
  'auto t = threads::JoinedThread::start("x", [] {});' \
  'auto t = kelpmoor_lib::threads::JoinedThread::start("x", [] {}, 0);'; do
  for file in src/image/bands.cpp src/app/quit.cpp; do
    refused_at_line "$file" "$start" "threads start through the runner passed down"
  done
done
printf '%s\n' 'auto t = threads::JoinedThread::start("x", [] {}); // threads::start(' \
  >>"$work/src/app/context.cpp"
printf '%s\n' '// threads::start("x", fn, threads::AtQuit::CutOff);' 'runner.start_thread("x", fn);' \
  >>"$work/src/image/bands.cpp"
"$work/tools/check-layers.py" "$work" >/dev/null ||
  fail "the root's own start, a comment or a start through the runner was refused"
cp "$root/src/app/context.cpp" "$work/src/app/context.cpp"
cp "$root/src/image/bands.cpp" "$work/src/image/bands.cpp"

# A declared dependency back up the layers closes a cycle.
sed -i "s/DEPS km_wire /DEPS km_app km_wire /" "$work/src/settings/CMakeLists.txt"
out=$(check "cycle")
grep -qF "the modules' DEPS form a cycle" <<<"$out" || fail "cycle not reported: $out"
echo "layering check: every breach reported"
