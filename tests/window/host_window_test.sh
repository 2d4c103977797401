#!/usr/bin/env bash
# The real program on a display of its own: the window, its page, the close
# road, the missing-runtime dialog and a WebDriver session.
#
# usage: host_window_test.sh CASE TESSERY SEND_CLOSE OUTPUT_DIR
set -euo pipefail
case_name=$1 tessery=$2 send_close=$3 out=$4
mkdir -p "$out"
work=$(mktemp -d /tmp/tessery-window.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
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

case "$case_name" in
  window) shows_window_and_closes ;;
  window-with-arguments) shows_window_and_closes --automation --help -x "$work/nothing.json" ;;
  missing-runtime) missing_runtime ;;
  webdriver) webdriver_session ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok: $case_name"
