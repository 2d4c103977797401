#!/usr/bin/env bash
# The real program on a display of its own: the window, its page, the close
# road, the missing-runtime dialog, a WebDriver session and one window per
# board.
#
# usage: host_window_test.sh CASE TESSERY SEND_CLOSE OUTPUT_DIR
set -euo pipefail
case_name=$1 tessery=$2 send_close=$3 out=$4
source "$(dirname "$0")/window_test_setup.sh"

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

# $1: how the dialog is ended, "close" (its close button) or "signal" (SIGTERM,
# which dismisses it as the close button does).
missing_runtime() {
  local ending=$1 engine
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
  if [ "$ending" = signal ]; then
    kill -TERM "$tessery_pid"
  else
    "$send_close" "$id" || fail "cannot send the close request"
  fi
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
    start_session_bus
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

case "$case_name" in
  window) shows_window_and_closes ;;
  window-with-arguments) shows_window_and_closes --automation --help -x "$work/nothing.json" ;;
  missing-runtime) missing_runtime close ;;
  missing-runtime-signal) missing_runtime signal ;;
  webdriver) webdriver_session ;;
  one-window-per-board) one_window_per_board bus ;;
  one-window-per-board-without-bus) one_window_per_board no-bus ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok: $case_name"
