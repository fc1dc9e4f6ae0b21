#!/usr/bin/env bash
# Runs an end-to-end script against a copy of the program file alone in a fresh folder, as a
# self-update leaves it: nothing of the build beside it, so what it opens later must come from
# the file itself.
#   program_alone.sh script program
set -u
script=$1 program=$2
alone=$(mktemp -d)
trap 'rm -rf "$alone"' EXIT
cp "$program" "$alone/" || exit 1
"$script" "$alone/$(basename "$program")"
