#!/usr/bin/env bash
# gen-config refuses an updater endpoint that is not https and a non-empty pubkey that is no
# minisign public key; it takes the empty key and one made by update-sign. A key given on its
# command line (the build's TOVRIN_UPDATE_PUBKEY) replaces the file's and is checked alike.
#   gen_config_keys.sh <repo> <update-sign>
set -euo pipefail
repo=$1 sign=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
generate() {  # endpoint pubkey [key argument] -> exit status of gen-config
  rm -rf "$tmp/config" "$tmp/out.cpp" && cp -r "$repo/config" "$tmp/config"
  python3 - "$tmp/config/tovrin.conf.json" "$1" "$2" <<'PY'
import json, sys
path, endpoint, key = sys.argv[1:]
conf = json.load(open(path))
conf["plugins"]["updater"]["endpoints"] = [endpoint]
conf["plugins"]["updater"]["pubkey"] = key
json.dump(conf, open(path, "w"))
PY
  node "$repo/tools/gen-config.mjs" "$tmp/config" "$tmp/out.cpp" ${3:+"$3"} >/dev/null 2>&1
}
key=$("$sign" keygen --secret "$tmp/secret")
fail=0
check() {  # expected(0|1) endpoint key [key argument]
  if generate "$2" "$3" "${4:-}"; then got=0; else got=1; fi
  [[ $got == "$1" ]] || { echo "FAIL: endpoint=$2 key=${3:0:20}… ${4:0:20} gave $got"; fail=1; }
}
# The generated configuration carries exactly this key.
carries() {  # key
  grep -qF "UpdaterConfig{kEndpoints, \"$1\"," "$tmp/out.cpp" ||
    { echo "FAIL: the generated configuration lacks the key ${1:0:20}…"; fail=1; }
}
check 0 https://releases.example/latest.json ""
check 0 https://releases.example/latest.json "$key"
check 1 http://releases.example/latest.json ""
check 1 file:///tmp/latest.json ""
check 1 https://releases.example/latest.json "abc"
check 1 https://releases.example/latest.json "$(printf 'untrusted comment: x\nRWQ=' | base64 -w0)"
check 1 https://releases.example/latest.json "${key:0:148}"

other=$("$sign" keygen --secret "$tmp/other")
check 0 https://releases.example/latest.json "" "$key"
carries "$key"
check 0 https://releases.example/latest.json "$other" "$key"
carries "$key"
check 0 https://releases.example/latest.json "$other"
carries "$other"
check 1 https://releases.example/latest.json "" "abc"
check 1 https://releases.example/latest.json "$other" "${key:0:148}"
check 1 http://releases.example/latest.json "" "$key"
exit $fail
