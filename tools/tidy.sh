#!/usr/bin/env bash
# clang-tidy (Debian's clang-tidy-16, which reads libstdc++ 12's <expected>) with .clang-tidy
# over every source file of src/, in parallel; any finding fails.
#   tools/tidy.sh [build dir with compile_commands.json]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# Generated sources (the build configuration, the embedded page) are not ours to tidy.
git ls-files -z 'src/*.cpp' |
  xargs -0 -n 4 -P "$(nproc)" clang-tidy-16 -p "$build" --quiet \
    --extra-arg=-std=c++2b --extra-arg=-U__cpp_concepts --extra-arg=-D__cpp_concepts=202002L \
    --extra-arg=-Wno-builtin-macro-redefined --extra-arg=-Wno-unknown-warning-option \
    2>/dev/null
