#!/usr/bin/env bash
# The real program on a display of its own: the window, its page, the close
# road, the missing-runtime dialog, a WebDriver session and one window per
# board.
#
# usage: host_window_test.sh CASE TESSERY SEND_CLOSE OUTPUT_DIR
set -euo pipefail
case_name=$1 tessery=$2 send_close=$3 out=$4
mkdir -p "$out"
# The read-only board is mounted where only this test sees it.
if [ "$case_name" = one-window-per-board-read-only ] && [ -z "${TESSERY_TEST_PRIVATE_MOUNTS:-}" ]; then
  unshare -m true 2> /dev/null || { echo "cannot make a mount namespace here; skipped"; exit 77; }
  exec unshare -m env TESSERY_TEST_PRIVATE_MOUNTS=1 "$0" "$@"
fi
work=$(mktemp -d /tmp/tessery-window.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -z "${mounted:-}" ] || umount "$mounted" 2> /dev/null || true
  rm -rf "$work"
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

# Number of colours in the window's picture; a painted page has many.
window_colours() {
  import -window "$1" "$2" 2> /dev/null
  convert "$2" -format '%k' info:
}

shows_window_and_closes() {
  start_tessery "$tessery" "$@"
  local id
  id=$(wait_for_window Tessery 60) || fail "no window titled Tessery"
  local geometry
  geometry=$(xwininfo -id "$id")
  grep -q 'Width: 800$' <<< "$geometry" || fail "width is not 800: $geometry"
  grep -q 'Height: 600$' <<< "$geometry" || fail "height is not 600: $geometry"

  # The page is served from the table: wait until something is painted.
  local deadline=$((SECONDS + 60)) colours=1
  while [ $SECONDS -lt $deadline ]; do
    colours=$(window_colours "$id" "$out/$case_name.png")
    [ "$colours" -gt 8 ] && break
    sleep 0.5
  done
  [ "$colours" -gt 8 ] || fail "the window stays blank ($colours colours)"

  # The browser view keeps its profile in the board file's folder.
  [ -d "$XDG_DATA_HOME/com.orvik.velmora" ] || fail "no profile folder in AppLocalData"

  "$send_close" "$id" || fail "cannot send the close request"
  wait_for_exit "$tessery_pid" 30 || fail "the program did not end after the close request"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after the close request, expected 0"
  if xdotool search --name '^Tessery$' > /dev/null 2>&1; then fail "a window is left"; fi
}

missing_runtime() {
  local engine
  engine=$(dirname "$(ldd "$tessery" | awk '/libwebkit2gtk-4.1/ {print $3}')")/webkit2gtk-4.1
  [ -d "$engine" ] || fail "cannot find the engine folder ($engine)"
  mkdir -p "$work/empty"
  if ! unshare -m true 2> /dev/null; then
    echo "cannot make a mount namespace here; skipped"
    exit 77
  fi
  start_tessery unshare -m sh -c 'mount --bind "$1" "$2" && exec "$3"' sh "$work/empty" "$engine" "$tessery"
  local id
  id=$(wait_for_window Error 60) || fail "no dialog titled Error"
  sleep 0.5
  import -window "$id" "$out/$case_name.png" 2> /dev/null || true
  if xdotool search --onlyvisible --name '^Tessery$' > /dev/null 2>&1; then
    fail "a Tessery window is shown beside the dialog"
  fi
  kill -0 "$tessery_pid" 2> /dev/null || fail "the program ended while the dialog was up"
  "$send_close" "$id" || fail "cannot send the close request"
  wait_for_exit "$tessery_pid" 30 || fail "the program did not end after the dialog closed"
  [ "$exit_code" = 101 ] || fail "exit code $exit_code after the dialog, expected 101"
  grep -q 'Failed to setup app: ' "$work/tessery.log" || fail "no failure report on standard error"
  if xdotool search --name '^(Tessery|Error)$' > /dev/null 2>&1; then fail "a window is left"; fi
}

webdriver_session() {
  local port
  port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
  TESSERY_AUTOMATION=1 WebKitWebDriver --port="$port" > "$work/driver.log" 2>&1 &
  pids+=($!)
  TESSERY="$tessery" PORT="$port" timeout 120 node "$(dirname "$0")/host_webdriver_session.mjs" ||
    { sed 's/^/driver: /' "$work/driver.log" >&2; fail "the WebDriver session failed"; }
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

# Of the windows $1 and $2, the one higher in the stacking order.
upper_window() {
  local a b
  a=$(printf '0x%x' "$1") b=$(printf '0x%x' "$2")
  # xwininfo lists the root's children from the top down.
  xwininfo -root -children | awk -v a="$a" -v b="$b" '$1 == a || $1 == b { print $1; exit }'
}

# A second start on a running board ends with exit code 0 and leaves one
# window, raised when there is a session bus; other boards stay apart; a
# killed run leaves no stale lock. $1: "bus" or "no-bus".
one_window_per_board() {
  if [ "$1" = bus ]; then
    command -v dbus-daemon > /dev/null || { echo "no dbus-daemon; skipped"; exit 77; }
    dbus-daemon --session --nofork --print-address=5 5> "$work/bus" > /dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.1; done
    [ -s "$work/bus" ] || fail "the session bus did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
  else
    unset DBUS_SESSION_BUS_ADDRESS
  fi
  export NO_AT_BRIDGE=1

  start_on_board one
  local first=$started_pid first_window other other_window
  first_window=$(window_of "$first" 60) || fail "no window on the first board"
  start_on_board two
  other=$started_pid
  other_window=$(window_of "$other" 60) || fail "no window on the second board"
  [ "$(upper_window "$first_window" "$other_window")" = "$(printf '0x%x' "$other_window")" ] ||
    fail "the later window is not on top"

  start_on_board one
  wait_for_exit "$started_pid" 30 || fail "the second start on a running board did not end"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code of the second start, expected 0"
  [ "$(wc -l < "$started_log")" = 1 ] || fail "not one line from the second start: $(cat "$started_log")"
  grep -q 'already runs on the board' "$started_log" || fail "no note: $(cat "$started_log")"
  kill -0 "$first" && kill -0 "$other" || fail "a running program ended"
  [ "$(shown_windows)" = 2 ] || fail "$(shown_windows) windows, expected 2"
  local upper
  upper=$(upper_window "$first_window" "$other_window")
  if [ "$1" = bus ]; then
    grep -q 'brought to the front' "$started_log" || fail "not raised: $(cat "$started_log")"
    [ "$upper" = "$(printf '0x%x' "$first_window")" ] || fail "the running window was not raised"
    [ "$(xdotool getwindowfocus)" = "$first_window" ] || fail "the raised window has no focus"
  else
    grep -q 'cannot be raised' "$started_log" || fail "no reason given: $(cat "$started_log")"
  fi

  # Two starts at the same moment on a new board: one window.
  start_on_board three
  local racer=$started_pid
  start_on_board three
  local deadline=$((SECONDS + 60)) ended=""
  while [ $SECONDS -lt $deadline ] && [ -z "$ended" ]; do
    for pid in "$racer" "$started_pid"; do kill -0 "$pid" 2> /dev/null || ended=$pid; done
    sleep 0.2
  done
  [ -n "$ended" ] || fail "both starts on one board kept running"
  wait_for_exit "$ended" 1 && [ "$exit_code" = 0 ] || fail "the losing start ended with $exit_code"
  local winner=$racer
  [ "$ended" = "$racer" ] && winner=$started_pid
  window_of "$winner" 60 > /dev/null || fail "no window on the third board"
  [ "$(shown_windows)" = 3 ] || fail "$(shown_windows) windows, expected 3"

  # A killed run leaves its board free.
  kill -KILL "$first"
  wait_for_exit "$first" 10 || fail "the killed program did not end"
  start_on_board one
  window_of "$started_pid" 60 > /dev/null || fail "no window on the board of a killed run"
}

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

# Runs of the program that this test started and that still run.
programs_running() { pgrep -x tessery -P $$ 2> /dev/null | wc -l; }

# One window per board for a user who cannot make files in the board's folder, or who finds a
# lock file there that root left (a run under sudo). $1: "root-folder" or "root-lock";
# "root-folder-bus-only" has no runtime folder either, which leaves the session bus alone.
one_window_as_user() {
  [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null || { echo "needs root and setpriv; skipped"; exit 77; }
  local user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  local home="$work/user"
  chmod 755 "$work"
  mkdir -p "$home"
  install -m 755 "$tessery" "$home/tessery"
  export HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
  export XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chown -R nobody:nogroup "$home"
  chmod 700 "$XDG_RUNTIME_DIR"
  local board="$XDG_DATA_HOME/com.orvik.velmora"
  mkdir -p "$board"
  if [ "$1" = root-folder-bus-only ]; then unset XDG_RUNTIME_DIR; fi
  if [ "$1" != root-lock ]; then
    chmod 755 "$board"
    echo '{"appTitle":"Shared"}' > "$board/app-data.json"
    chmod 666 "$board/app-data.json"
  else
    chown nobody:nogroup "$board"
    touch "$board/.tessery-instance.lock"
    chmod 600 "$board/.tessery-instance.lock"
  fi
  start_session_bus "${user[@]}"

  start_tessery "${user[@]}" "$home/tessery"
  local first=$tessery_pid
  # setpriv runs the program in its own process.
  window_of "$first" 60 > /dev/null || fail "no window of the first start"
  "${user[@]}" "$home/tessery" > "$work/second.log" 2>&1 &
  local second=$!
  pids+=("$second")
  wait_for_exit "$second" 30 || fail "the second start did not end"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code of the second start: $(cat "$work/second.log")"
  grep -q 'already runs on the board' "$work/second.log" || fail "no note: $(cat "$work/second.log")"
  kill -0 "$first" || fail "the first start ended"
  [ "$(shown_windows)" = 1 ] || fail "$(shown_windows) windows, expected 1"
  [ "$(programs_running)" = 1 ] || fail "$(programs_running) programs, expected 1"
}

# One window per board on a read-only file system without a session bus: the lock in the runtime
# folder alone keeps the board to one window.
one_window_read_only() {
  unset DBUS_SESSION_BUS_ADDRESS
  export NO_AT_BRIDGE=1
  local board="$work/ro/data/com.orvik.velmora"
  mkdir -p "$board"
  mount -t tmpfs -o size=1m tmpfs "$board" || fail "cannot mount a file system for the board"
  mounted=$board
  echo '{"appTitle":"Read-only"}' > "$board/app-data.json"
  mount -o remount,ro "$board" || fail "cannot make the board's file system read-only"
  start_on_board ro
  local first=$started_pid
  window_of "$first" 60 > /dev/null || fail "no window of the first start"
  start_on_board ro
  wait_for_exit "$started_pid" 30 || fail "the second start did not end"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code of the second start: $(cat "$started_log")"
  grep -q 'already runs on the board' "$started_log" || fail "no note: $(cat "$started_log")"
  kill -0 "$first" || fail "the first start ended"
  [ "$(shown_windows)" = 1 ] || fail "$(shown_windows) windows, expected 1"
}

# A second start whose running program is stopped cannot raise its window: it says so in a dialog,
# and ends with 0 once the dialog is closed.
second_start_unanswered() {
  start_session_bus
  start_on_board one
  local first=$started_pid
  window_of "$first" 60 > /dev/null || fail "no window of the first start"
  kill -STOP "$first"
  start_on_board one
  local second=$started_pid dialog
  dialog=$(window_of "$second" 30) || { kill -CONT "$first"; fail "no dialog from the second start"; }
  sleep 0.5
  import -window "$dialog" "$out/$case_name.png" 2> /dev/null || true
  "$send_close" "$dialog" || fail "cannot close the dialog"
  wait_for_exit "$second" 10 || { kill -CONT "$first"; fail "the second start did not end"; }
  kill -CONT "$first"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code of the second start, expected 0"
  [ "$(shown_windows)" = 1 ] || fail "$(shown_windows) windows, expected 1"
}

# A web process killed the moment it appears may take the engine's launcher down with it; the
# engine's fatal message then ends the program through its failure handling, never by a signal.
web_process_killed_at_start() {
  start_tessery "$tessery"
  window_of "$tessery_pid" 60 > /dev/null || fail "no window"
  local deadline=$((SECONDS + 10)) child
  while [ $SECONDS -lt $deadline ] && kill -0 "$tessery_pid" 2> /dev/null; do
    for child in $(pgrep -P "$tessery_pid" -x WebKitWebProces 2> /dev/null); do
      kill -KILL "$child" 2> /dev/null || true
    done
  done
  if kill -0 "$tessery_pid" 2> /dev/null; then
    "$send_close" "$(window_of "$tessery_pid" 10)" || fail "cannot send the close request"
    wait_for_exit "$tessery_pid" 30 || fail "the program did not end after the close request"
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after the close request, expected 0"
  else
    wait_for_exit "$tessery_pid" 1
    [ "$exit_code" = 101 ] || fail "exit code $exit_code, expected 101"
    [ "$(wc -l < "$work/tessery.log")" = 1 ] || fail "not one line: $(cat "$work/tessery.log")"
    grep -q '^the toolkit failed: ' "$work/tessery.log" || fail "no report: $(cat "$work/tessery.log")"
  fi
}

case "$case_name" in
  window) shows_window_and_closes ;;
  window-with-arguments) shows_window_and_closes --automation --help -x "$work/nothing.json" ;;
  missing-runtime) missing_runtime ;;
  webdriver) webdriver_session ;;
  one-window-per-board) one_window_per_board bus ;;
  one-window-per-board-without-bus) one_window_per_board no-bus ;;
  one-window-per-board-as-user-root-folder) one_window_as_user root-folder ;;
  one-window-per-board-as-user-root-lock) one_window_as_user root-lock ;;
  one-window-per-board-as-user-bus-only) one_window_as_user root-folder-bus-only ;;
  one-window-per-board-read-only) one_window_read_only ;;
  second-start-unanswered) second_start_unanswered ;;
  web-process-killed-at-start) web_process_killed_at_start ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok: $case_name"
