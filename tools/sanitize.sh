#!/usr/bin/env bash
# Builds the unit tests with sanitizers and runs them: AddressSanitizer with
# UndefinedBehaviorSanitizer (and its leak check) into build-address/, ThreadSanitizer into
# build-thread/. Only the unit test binaries are built there, reusing ccache when installed. A
# report fails the test that made it. Suppressions, for third-party libraries only, are in
# tools/sanitizers/.
#   tools/sanitize.sh [--jobs N] [--test-jobs N] [address|thread]...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
test_jobs=
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs=$2; shift 2 ;;
    --test-jobs) test_jobs=$2; shift 2 ;;
    *) break ;;
  esac
done
kinds=(address thread)
[ $# -eq 0 ] || kinds=("$@")
test_jobs=${test_jobs:-$jobs}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
supp=$root/tools/sanitizers
# Set for the build too: it runs each test binary once to list its tests.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=suppressions=$supp/tsan.supp:print_suppressions=0:second_deadlock_stack=1

# Every sanitizer runs; the status fails when any test of any failed.
status=0
for kind in "${kinds[@]}"; do
  case "$kind" in address | thread) ;; *) echo "unknown sanitizer: $kind" >&2; exit 2 ;; esac
  out=$root/build-$kind
  echo "== sanitizer: $kind, the unit tests"
  cmake -G Ninja -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVRIN_SANITIZE="$kind" \
    -DTOVRIN_BUILD_UI=OFF -DTOVRIN_BUILD_TESTS=ON -DTOVRIN_BUILD_BENCH=OFF "${launcher[@]}" \
    >"$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
  cmake --build "$out" --target unit_tests -j"$jobs"
  ctest --test-dir "$out" --output-on-failure -j"$test_jobs" -L unit || status=1
done
exit $status
