# Helpers for end-to-end tests of the real program. Source it; needs DISPLAY and a session bus
# (tools/xsession.sh provides both).
set -u

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }

# A private home: settings, state and runtime folders of the run under test.
e2e_private_home() {
  E2E_HOME=$(mktemp -d)
  export HOME=$E2E_HOME
  export XDG_CONFIG_HOME=$E2E_HOME/config
  export XDG_STATE_HOME=$E2E_HOME/state
  export XDG_DATA_HOME=$E2E_HOME/data
  export XDG_CACHE_HOME=$E2E_HOME/cache
  export XDG_RUNTIME_DIR=$E2E_HOME/runtime
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  E2E_LOG=$XDG_STATE_HOME/org.tovrin.kelp-moor/logs/tovrin.log
  trap 'e2e_cleanup' EXIT
}

e2e_cleanup() {
  if [ -n "${E2E_PID:-}" ] && kill -0 "$E2E_PID" 2>/dev/null; then
    kill -KILL "$E2E_PID" 2>/dev/null
  fi
  rm -rf "$E2E_HOME"
}

# Starts the program in the background; its output goes to $E2E_HOME/out.txt.
e2e_start() {
  "$@" >"$E2E_HOME/out.txt" 2>&1 &
  E2E_PID=$!
}

# Waits until the file contains the text (grep -F), at most $3 seconds (default 10).
e2e_wait_for_text() {
  local file=$1 text=$2 limit=${3:-10}
  local deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    [ -f "$file" ] && grep -qF -- "$text" "$file" && return 0
    sleep 0.1
  done
  return 1
}

# Web processes that are children of pid.
e2e_web_children() {
  pgrep -P "$1" -f 'WebKit(Web|Network)Process' || true
}
