#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every check. The quick checks come
# first so they fail before the long build: the formatting of the native sources and of the
# page, the page's type check, lint and layering, and the layering of the native modules. Then the build, the
# page's unit tests and view tests, and all native tests (display tests inside a private Xvfb
# + openbox + D-Bus session, one at a time; the rest in parallel; the Wayland tests inside a
# headless sway, a headless gnome-shell and KWin's virtual session, one at a time). Then the
# unit tests again, built with AddressSanitizer and with ThreadSanitizer (tools/sanitize.sh).
# Last, the fuzz targets, built with clang and run about 20 s each over their committed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
jobs=$(nproc)

echo "== format: clang-format on the native sources"
git ls-files -z 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'bench/*.hpp' |
  xargs -0 clang-format --dry-run --Werror

echo "== page: formatting, type check, lint and layering (imports point down only)"
(cd ui && npm run -s format:check && npx tsc --noEmit && npm run -s lint && npm run -s layers)

echo "== layering: module includes against their declared dependencies"
tools/check-layers.py

cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRIN_BUILD_TESTS=ON \
  -DTOVRIN_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$jobs"

echo "== lint: clang-tidy on the native sources"
tools/tidy.sh build

echo "== page: unit tests, view tests in headless Chromium"
(cd ui && npx vitest run && npx vitest run --config vitest.views.config.ts)

echo "== native tests"
tools/xsession.sh -- ctest --test-dir build --output-on-failure -j"$jobs" -LE '^(sway|gnome|kde)$'
for desktop in sway gnome kde; do
  echo "== native tests on a headless $desktop"
  tools/wayland-session.sh --desktop "$desktop" -- \
    ctest --test-dir build --output-on-failure -L "^$desktop\$"
done

echo "== sanitizers: the unit tests with AddressSanitizer (+undefined behaviour), ThreadSanitizer"
tools/xsession.sh -- tools/sanitize.sh --jobs "$jobs"

echo "== fuzz: the decoders, the text and value readers, the manifest and minisign readers"
tools/fuzz.sh
