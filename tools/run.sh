#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (it lives in the tray). Neither
# the tests nor the benchmarks are configured, so their packages are not needed.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh --program
cmake -G Ninja -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRIN_BUILD_TESTS=OFF \
  -DTOVRIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target tovrin
exec build-run/tovrin "$@"
