#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (it lives in the tray).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tovrin
exec build/tovrin "$@"
