#!/usr/bin/env bash
# Builds the text-form reader's libFuzzer target with clang (address and undefined-behaviour
# sanitizers) and runs it. Usage: tests/wire/fuzz/run.sh [seconds, default 60] [build folder]
# Needs clang-16 and libclang-rt-16-dev (FUZZ_CXX names another clang++).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-60}
out=${2:-$root/build-fuzz}
cxx=${FUZZ_CXX:-clang++-16}
mkdir -p "$out/corpus"

# libstdc++ 12 hides std::expected unless __cpp_concepts says 202002; clang 16 implements what
# it needs but still reports 201907.
"$cxx" -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined \
    -I"$root/src" "$root/tests/wire/fuzz/text_reader_fuzz.cpp" "$root"/src/wire/*.cpp \
    "$root/src/settings/settings.cpp" "$root/src/settings/settings_json.cpp" \
    $(pkg-config --cflags --libs fmt) -o "$out/text_reader_fuzz"

exec "$out/text_reader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 "$out/corpus" "$root/tests/wire/fuzz/seeds"
