# What the window tests share: a display of their own, XDG folders of their
# own, and starting the program and waiting for its windows and its end.
#
# Sourced by a test script that has set tessery, and case_name and out where
# it names its cases and keeps pictures; leaves work (the test's folder),
# pids (what the cleanup ends) and fail.
[ -z "${out:-}" ] || mkdir -p "$out"
work=$(mktemp -d /tmp/tessery-window.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -z "${mounted_alias:-}" ] || umount "$mounted_alias" 2> /dev/null || true
  [ -z "${mounted:-}" ] || umount "$mounted" 2> /dev/null || true
  # The engine's helpers of a program that was killed outlive it for a
  # moment and may still write their caches here.
  for _ in $(seq 50); do
    rm -rf "$work" 2> /dev/null && return 0
    sleep 0.1
  done
  rm -rf "$work" || true
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/tessery.log" ] && sed 's/^/tessery: /' "$work/tessery.log" >&2
  exit 1
}

# A display of our own, so parallel tests never see each other's windows.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Prints the id of the visible window titled exactly $1, waiting up to $2 s.
wait_for_window() {
  local deadline=$((SECONDS + $2)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.2
  done
  return 1
}

# Waits up to $2 s for process $1 (a child of this shell) to end; sets
# exit_code to its exit code.
wait_for_exit() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    if ! kill -0 "$1" 2>/dev/null; then
      exit_code=0
      wait "$1" || exit_code=$?
      return 0
    fi
    sleep 0.2
  done
  return 1
}

start_tessery() {
  "$@" > "$work/tessery.log" 2>&1 &
  tessery_pid=$!
  pids+=("$tessery_pid")
}

# Starts the program on board $1 (XDG data and cache folders of that name);
# sets started_pid and started_log.
start_on_board() {
  mkdir -p "$work/$1/data" "$work/$1/cache"
  started_log="$work/$1.$((++starts)).log"
  XDG_DATA_HOME="$work/$1/data" XDG_CACHE_HOME="$work/$1/cache" "$tessery" > "$started_log" 2>&1 &
  started_pid=$!
  pids+=("$started_pid")
}
starts=0

# Prints the id of the shown window of process $1, waiting up to $2 s.
window_of() {
  local deadline=$((SECONDS + $2)) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name '^Tessery$' 2> /dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.2
  done
  return 1
}

shown_windows() { xdotool search --onlyvisible --name '^Tessery$' 2> /dev/null | wc -l; }

# Starts a session bus for the tests that follow, run by "$@" (a user's
# prefix, or nothing).
start_session_bus() {
  command -v dbus-daemon > /dev/null || { echo "no dbus-daemon; skipped"; exit 77; }
  "$@" dbus-daemon --session --nofork --print-address=5 5> "$work/bus" > /dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.1; done
  [ -s "$work/bus" ] || fail "the session bus did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
  export DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE=1
}

# Starts a program on board "one" under a session bus of its own, stops it,
# and starts a second one, which cannot raise the stopped window and shows
# its dialog instead. Sets `first` and `second` to their process ids and
# `dialog` to the dialog's window; the caller continues the first (`kill
# -CONT`) once done with the second.
second_start_with_dialog() {
  start_session_bus
  start_on_board one
  first=$started_pid
  window_of "$first" 60 > /dev/null || fail "no window of the first start"
  kill -STOP "$first"
  start_on_board one
  second=$started_pid
  dialog=$(window_of "$second" 30) || { kill -CONT "$first"; fail "no dialog from the second start"; }
}

# Runs the node script $1 for at most $2 s against a WebKitWebDriver of its
# own (on a free port, given to the script as PORT), with the environment
# assignments that follow; fails with the driver's log when the script does.
driver_session() {
  local script=$1 seconds=$2 port
  shift 2
  port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
  TESSERY_AUTOMATION=1 WebKitWebDriver --port="$port" > "$work/driver.log" 2>&1 &
  pids+=($!)
  env PORT="$port" "$@" timeout "$seconds" node "$script" ||
    { sed 's/^/driver: /' "$work/driver.log" >&2; fail "the session of $(basename "$script") failed"; }
}
