#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ with clang (address and undefined-behaviour
# sanitizers, only the modules they need) and runs each for a bounded time over its committed
# corpus. A crash, leak, timeout or failed check stops with the target's report and the input
# that caused it, printed in hex; the status is then non-zero.
#   tools/fuzz.sh [--seconds N (default 20)] [--build DIR (default build-fuzz)] [target...]
# Needs clang-16 and libclang-rt-16-dev (FUZZ_CXX / FUZZ_CC name other compilers).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=20
out=$root/build-fuzz
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --build) out=$2; shift 2 ;;
    *) break ;;
  esac
done
all=(decode_fuzz text_reader_fuzz wire_record_fuzz manifest_fuzz minisign_fuzz)
targets=("${@:-${all[@]}}")
cxx=${FUZZ_CXX:-clang++-16}
cc=${FUZZ_CC:-clang-16}

# libstdc++ 12 offers <expected> only when __cpp_concepts reports C++20's final value; clang up
# to 18 reports an older one although its concepts handle <expected> (16 and later).
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -g -O1"
flags+=" -U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined"
cmake -G Ninja -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DTOVRIN_FUZZ=ON -DTOVRIN_BUILD_UI=OFF \
  -DTOVRIN_BUILD_TESTS=ON -DTOVRIN_BUILD_BENCH=OFF >"$out.configure.log" 2>&1 ||
  { cat "$out.configure.log"; exit 1; }
cmake --build "$out" --target "${targets[@]}" -j"$(nproc)"

# Seeds: tests/fuzz/corpus/<name>/; the decoder also replays every image fixture. What a run
# adds goes to the build folder only.
seeds() {
  local name=${1%_fuzz}
  [ -d "$root/tests/fuzz/corpus/$name" ] && echo "$root/tests/fuzz/corpus/$name"
  [ "$name" = decode ] && echo "$root/tests/fixtures/image"
  return 0
}
status=0
for target in "${targets[@]}"; do
  work=$out/corpus/$target
  artifacts=$out/artifacts/$target/
  rm -rf "$artifacts"
  mkdir -p "$work" "$artifacts"
  mapfile -t dirs < <(seeds "$target")
  echo "== fuzz: $target, ${seconds} s"
  if ! "$out/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "${dirs[@]}" \
      >"$out/$target.log" 2>&1; then
    tail -n 60 "$out/$target.log"
    for found in "$artifacts"*; do
      [ -f "$found" ] || continue
      echo "-- reproducer $found ($(stat -c %s "$found") bytes):"
      od -A x -t x1z -v "$found" | head -n 64
    done
    status=1
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$out/$target.log" || true
  fi
done
exit $status
