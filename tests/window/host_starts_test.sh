#!/usr/bin/env bash
# How the real program starts: many starts on one board at the same moment,
# a start held between its guards, closed standard streams, a second start
# ended by a signal, and a run without a session bus.
#
# usage: host_starts_test.sh CASE TESSERY SEND_CLOSE OUTPUT_DIR
set -euo pipefail
case_name=$1 tessery=$2 send_close=$3 out=$4
source "$(dirname "$0")/window_test_setup.sh"
export NO_AT_BRIDGE=1

# Waits up to $2 s until process $1 is stopped.
wait_until_stopped() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    [ "$(awk '{print $3}' "/proc/$1/stat" 2> /dev/null)" = T ] && return 0
    sleep 0.05
  done
  return 1
}

# Every start either shows its window or ends with 0; exactly one window.
# $@: the pids of the starts.
one_window_of() {
  local deadline=$((SECONDS + 60)) pid running
  while [ $SECONDS -lt $deadline ]; do
    running=0
    for pid in "$@"; do kill -0 "$pid" 2> /dev/null && running=$((running + 1)); done
    [ "$running" -le 1 ] && [ "$(shown_windows)" -ge 1 ] && break
    sleep 0.2
  done
  local winner=""
  for pid in "$@"; do
    if kill -0 "$pid" 2> /dev/null; then
      if [ -n "$winner" ]; then
        fail "two starts run: $winner ($(window_of "$winner" 1 || echo no window)) and $pid" \
          "($(window_of "$pid" 1 || echo no window)): $(cat "$work"/start.*.log)"
      fi
      winner=$pid
    else
      wait_for_exit "$pid" 1
      [ "$exit_code" = 0 ] || fail "a start ended with $exit_code"
    fi
  done
  [ -n "$winner" ] || fail "every start ended: no window"
  window_of "$winner" 60 > /dev/null || fail "the start that runs shows no window"
  sleep 1
  [ "$(shown_windows)" = 1 ] || fail "$(shown_windows) windows, expected 1"
  kill -0 "$winner" || fail "the start with the window ended"
}

# $1 starts at one moment on one new board; $2: "bus" or "no-bus".
starts_together() {
  if [ "$2" = bus ]; then start_session_bus; else unset DBUS_SESSION_BUS_ADDRESS; fi
  mkdir -p "$work/one/data" "$work/one/cache"
  # The starts wait on one file and are let go together.
  local gate="$work/gate" started=() i
  mkfifo "$gate"
  for i in $(seq "$1"); do
    (read -r _ < "$gate"; exec env XDG_DATA_HOME="$work/one/data" XDG_CACHE_HOME="$work/one/cache" \
      "$tessery") > "$work/start.$i.log" 2>&1 &
    started+=($!)
    pids+=($!)
  done
  sleep 0.5
  # One line for each reader, written at once.
  printf '%*s' "$1" '' | tr ' ' '\n' > "$gate"
  one_window_of "${started[@]}"
}

# The winner is held just after its first guard, and the loser just before it
# asks the winner to raise: the loser must hold nothing by then.
start_held_between_guards() {
  start_session_bus
  TESSERY_TEST_STOP_AT=first-guard start_on_board one
  local first=$started_pid
  wait_until_stopped "$first" 30 || fail "the first start did not stop after its first guard"
  TESSERY_TEST_STOP_AT=raise start_on_board one
  local second=$started_pid
  wait_until_stopped "$second" 30 || fail "the second start did not stop before its raise request"
  kill -CONT "$first"
  window_of "$first" 60 > /dev/null || fail "no window of the first start"
  kill -CONT "$second"
  wait_for_exit "$second" 30 || fail "the second start did not end"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code of the second start"
  grep -q 'brought to the front' "$started_log" || fail "not raised: $(cat "$started_log")"
  [ "$(shown_windows)" = 1 ] || fail "$(shown_windows) windows, expected 1"
}

# Started with standard streams closed ($1: "all" three, or "error" alone) and
# a toolkit message at start: the window shows, SIGTERM ends the run with 0,
# and no message lands in a lock file.
closed_standard_streams() {
  start_session_bus
  local board="$XDG_DATA_HOME/com.orvik.velmora"
  export GTK_MODULES=tessery-no-such-module
  if [ "$1" = all ]; then
    (exec "$tessery" <&- >&- 2>&-) &
  else
    (exec "$tessery" 2>&-) &
  fi
  local run=$!
  pids+=("$run")
  window_of "$run" 60 > /dev/null || fail "no window with the standard streams closed"
  kill -TERM "$run"
  wait_for_exit "$run" 15 || fail "SIGTERM did not end the run"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after SIGTERM"
  local lock
  for lock in "$board/.tessery-instance.lock" "$XDG_RUNTIME_DIR"/com.orvik.velmora/board-*.lock; do
    [ -e "$lock" ] || fail "no lock file $lock"
    [ ! -s "$lock" ] || fail "the lock file $lock holds: $(head -c 200 "$lock")"
  done
}

# A second start whose running program is stopped shows its dialog; SIGTERM
# ends it with 0.
signal_to_dialog() {
  second_start_with_dialog
  kill -TERM "$second"
  wait_for_exit "$second" 10 || { kill -CONT "$first"; fail "SIGTERM did not end the second start"; }
  kill -CONT "$first"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code of the second start, expected 0"
}

# A signal in the first moment of a start, and a second start whose standard
# error is a pipe that nobody reads: each ends by its own hand with 0.
ends_by_its_own_hand() {
  start_session_bus
  local delay
  local binary blocked
  binary=$(readlink -f "$tessery")
  for delay in 0 0.05 0.3; do
    start_on_board early
    # From the program's first own step on, which blocks SIGTERM (before it,
    # the shell's fork and the loading of the libraries are not the program's).
    local deadline=$((SECONDS + 30))
    while :; do
      [ $SECONDS -lt $deadline ] || fail "the start never holds SIGTERM"
      blocked=$(awk '/^SigBlk:/ {print $2}' "/proc/$started_pid/status" 2> /dev/null || true)
      [ "$(readlink "/proc/$started_pid/exe" 2> /dev/null)" = "$binary" ] &&
        [ -n "$blocked" ] && (((0x$blocked >> 14) & 1)) && break
      kill -0 "$started_pid" 2> /dev/null || fail "the start ended by itself"
      sleep 0.001
    done
    sleep "$delay"
    kill -TERM "$started_pid"
    wait_for_exit "$started_pid" 30 || fail "SIGTERM $delay s after the start did not end it"
    [ "$exit_code" = 0 ] || fail "exit code $exit_code after SIGTERM $delay s after the start"
  done
  start_on_board one
  local first=$started_pid
  window_of "$first" 60 > /dev/null || fail "no window of the first start"
  mkfifo "$work/unread"
  # The reader opens the pipe and goes before anything is written.
  (exec 3< "$work/unread"; sleep 0.2) &
  (exec env XDG_DATA_HOME="$work/one/data" XDG_CACHE_HOME="$work/one/cache" "$tessery" 2> "$work/unread") &
  local second=$!
  pids+=("$second")
  wait_for_exit "$second" 30 || fail "the second start did not end"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code of a second start writing to a pipe without a reader"
  kill -0 "$first" || fail "the first start ended"
}

# Processes that carry this test's runtime folder in their environment: what
# the run started and left behind.
left_behind() {
  local pid found=()
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$pid" = $$ ] && continue
    if tr '\0' '\n' < "/proc/$pid/environ" 2> /dev/null | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; then
      found+=("$pid:$(cat "/proc/$pid/comm" 2> /dev/null)")
    fi
  done
  echo "${found[@]}"
}

# Without a session bus the run starts none and leaves nothing running.
no_session_bus() {
  unset DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE
  start_tessery "$tessery"
  local id
  id=$(window_of "$tessery_pid" 60) || fail "no window without a session bus"
  sleep 1
  "$send_close" "$id" || fail "cannot send the close request"
  wait_for_exit "$tessery_pid" 30 || fail "the run did not end after the close request"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after the close request"
  local deadline=$((SECONDS + 10)) left
  while [ $SECONDS -lt $deadline ]; do
    left=$(left_behind)
    [ -z "$left" ] && return 0
    sleep 0.2
  done
  fail "left running: $left"
}

# Limits too low for the web engine end the start with one line and 101; a
# soft limit that the hard one lets rise is raised, and the window shows.
low_resource_limits() {
  unset DBUS_SESSION_BUS_ADDRESS
  local limits expected run
  while IFS='|' read -r limits expected; do
    (ulimit $limits && exec "$tessery") > "$work/limits.log" 2>&1 &
    run=$!
    pids+=("$run")
    if [ "$expected" = window ]; then
      window_of "$run" 60 > /dev/null || fail "no window under ulimit $limits: $(cat "$work/limits.log")"
      kill -TERM "$run"
      wait_for_exit "$run" 15 || fail "SIGTERM did not end the run under ulimit $limits"
      [ "$exit_code" = 0 ] || fail "exit code $exit_code under ulimit $limits"
    else
      wait_for_exit "$run" 30 || fail "the start under ulimit $limits did not end"
      [ "$exit_code" = 101 ] || fail "exit code $exit_code under ulimit $limits, expected 101"
      [ "$(wc -l < "$work/limits.log")" = 1 ] || fail "not one line: $(cat "$work/limits.log")"
      grep -q "^Tessery cannot start: .*$expected" "$work/limits.log" ||
        fail "no reason under ulimit $limits: $(cat "$work/limits.log")"
    fi
  done << 'LIMITS'
-n 20|ulimit -n
-v 1048576|ulimit -v
-v 4194304|ulimit -v
-Sn 20|window
-Sv 4194304|window
LIMITS
}

case "$case_name" in
  two-starts-together) starts_together 2 bus ;;
  five-starts-together) starts_together 5 bus ;;
  two-starts-together-without-bus) starts_together 2 no-bus ;;
  five-starts-together-without-bus) starts_together 5 no-bus ;;
  start-held-between-guards) start_held_between_guards ;;
  closed-standard-streams) closed_standard_streams all ;;
  closed-standard-error) closed_standard_streams error ;;
  signal-to-second-start-dialog) signal_to_dialog ;;
  no-session-bus) no_session_bus ;;
  low-resource-limits) low_resource_limits ;;
  ends-by-its-own-hand) ends_by_its_own_hand ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok: $case_name"
