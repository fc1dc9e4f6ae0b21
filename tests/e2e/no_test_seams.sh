#!/usr/bin/env bash
# Fails when the program's symbols or strings name a test seam: the test action, the shell's
# test hooks.
set -euo pipefail
program=$1
symbols=$(nm -C "$program")
# The check must see symbols: a stripped program would pass it for nothing.
grep -qF 'kelpmoor_lib::run(' <<<"$symbols" || { echo "no symbols in $program" >&2; exit 1; }
found=$(grep -E 'test_action|load_foreign_page|shell::testing|kelpmoor_test' <<<"$symbols" || true)
if [ -n "$found" ]; then
  printf 'test entry points in %s:\n%s\n' "$program" "$found" >&2
  exit 1
fi
if strings "$program" | grep -F TOVRIN_TEST; then
  echo "a test variable is read by $program" >&2
  exit 1
fi
echo "no test entry point in $program"
