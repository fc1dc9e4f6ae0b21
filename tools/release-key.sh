#!/usr/bin/env bash
# Makes the release's signing key: writes the secret key to <file> (mode 0600, never inside
# this repository, never over an existing file) and prints the public key for
# config/tovrin.conf.json's "pubkey".
#   tools/release-key.sh <file> [update-sign binary]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
[[ $# -ge 1 ]] || { echo "usage: $0 <secret key file> [update-sign]" >&2; exit 2; }
target=$1
sign=${2:-$root/build/tools/update-sign/update-sign}
folder=$(cd "$(dirname "$target")" && pwd -P) || { echo "no folder for $target" >&2; exit 1; }
case "$folder/" in
  "$root"/*) echo "refusing $target: the secret key must not lie inside the repository" >&2; exit 1 ;;
esac
[[ -x $sign ]] || { echo "$sign not built (cmake --build build --target update-sign)" >&2; exit 1; }
pubkey=$("$sign" keygen --secret "$folder/$(basename "$target")")
echo "secret key written to $folder/$(basename "$target") (keep it off this machine's backups)" >&2
echo "$pubkey"
