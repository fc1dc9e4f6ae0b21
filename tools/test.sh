#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every check: the formatting of the
# native sources and of the page, the page's type check, unit tests and view tests, then all
# native tests (display tests inside a private Xvfb + openbox + D-Bus session, one at a time;
# the rest in parallel).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
jobs=$(nproc)

cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

echo "== format: clang-format on the native sources"
git ls-files -z 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'bench/*.hpp' |
  xargs -0 clang-format --dry-run --Werror

echo "== page: formatting, type check, unit tests, view tests in headless Chromium"
(cd ui && npm run -s format:check && npx tsc --noEmit && npx vitest run && npx vitest run --config vitest.views.config.ts)

echo "== native tests"
tools/xsession.sh -- ctest --test-dir build --output-on-failure -j"$jobs"
