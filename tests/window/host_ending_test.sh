#!/usr/bin/env bash
# How the real program keeps to one window per board where the board folder
# takes no lock, what a second start says when the running program hangs,
# and how a fatal message of the engine ends the program.
#
# usage: host_ending_test.sh CASE TESSERY SEND_CLOSE OUTPUT_DIR
set -euo pipefail
case_name=$1 tessery=$2 send_close=$3 out=$4
# The read-only board is mounted where only this test sees it.
if [[ "$case_name" = one-window-per-board-read-only* ]] && [ -z "${TESSERY_TEST_PRIVATE_MOUNTS:-}" ]; then
  unshare -m true 2> /dev/null || { echo "cannot make a mount namespace here; skipped"; exit 77; }
  exec unshare -m env TESSERY_TEST_PRIVATE_MOUNTS=1 "$0" "$@"
fi
source "$(dirname "$0")/window_test_setup.sh"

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
# folder alone keeps the board to one window, also for a start that reaches the board through a
# bind mount of its folder ($1: "bind-mount"), whose real path is another.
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
  if [ "${1:-}" = bind-mount ]; then
    mkdir -p "$work/alias/data/com.orvik.velmora"
    mount --bind "$board" "$work/alias/data/com.orvik.velmora" || fail "cannot bind-mount the board"
    mounted_alias=$work/alias/data/com.orvik.velmora
    start_on_board alias
  else
    start_on_board ro
  fi
  wait_for_exit "$started_pid" 30 || fail "the second start did not end"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code of the second start: $(cat "$started_log")"
  grep -q 'already runs on the board' "$started_log" || fail "no note: $(cat "$started_log")"
  kill -0 "$first" || fail "the first start ended"
  [ "$(shown_windows)" = 1 ] || fail "$(shown_windows) windows, expected 1"
}

# A second start whose running program is stopped cannot raise its window: it says so in a dialog,
# and ends with 0 once the dialog is closed.
second_start_unanswered() {
  second_start_with_dialog
  sleep 0.5
  import -window "$dialog" "$out/$case_name.png" 2> /dev/null || true
  "$send_close" "$dialog" || fail "cannot close the dialog"
  wait_for_exit "$second" 10 || { kill -CONT "$first"; fail "the second start did not end"; }
  kill -CONT "$first"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code of the second start, expected 0"
  [ "$(shown_windows)" = 1 ] || fail "$(shown_windows) windows, expected 1"
}

# A web process that dies the moment it starts, before it has told the engine anything, takes the
# engine's launcher down with it; the engine's fatal message then ends the program through its
# failure handling, never by a signal.
web_process_killed_at_start() {
  cc -shared -fPIC -O1 -o "$work/web_process_dies.so" "$(dirname "$0")/web_process_dies.c" \
    || fail "cannot build the library that ends the web process"
  # The library comes before the sanitizers' runtime in a sanitized build, which the runtime
  # otherwise refuses; it ends only the web process, which is not sanitized.
  start_tessery env LD_PRELOAD="$work/web_process_dies.so" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$tessery"
  if ! wait_for_exit "$tessery_pid" 60; then
    # What the program shows and runs by then tells a hang from a page given up on.
    import -window root "$out/$case_name.png" 2> /dev/null || true
    fail "the program did not end; processes it started: $(pgrep -d ' ' -l -P "$tessery_pid")"
  fi
  [ "$exit_code" = 101 ] || fail "exit code $exit_code, expected 101"
  [ "$(wc -l < "$work/tessery.log")" = 1 ] || fail "not one line: $(cat "$work/tessery.log")"
  grep -q '^the toolkit failed: ' "$work/tessery.log" || fail "no report: $(cat "$work/tessery.log")"
}

case "$case_name" in
  one-window-per-board-as-user-root-folder) one_window_as_user root-folder ;;
  one-window-per-board-as-user-root-lock) one_window_as_user root-lock ;;
  one-window-per-board-as-user-bus-only) one_window_as_user root-folder-bus-only ;;
  one-window-per-board-read-only) one_window_read_only ;;
  one-window-per-board-read-only-bind-mount) one_window_read_only bind-mount ;;
  second-start-unanswered) second_start_unanswered ;;
  web-process-killed-at-start) web_process_killed_at_start ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok: $case_name"
