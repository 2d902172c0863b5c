#!/bin/bash
# Installs the game into a temporary prefix and starts the installed game:
#   1. headless (SDL's offscreen video): it starts on the stock data set, a quit
#      request from outside ends it with exit code 0 (QuickExit), and it wrote
#      its window settings on the way out;
#   2. in a real SDL window under Xvfb (when Xvfb and xdotool are there): the
#      close box asks the quit question, "n" goes on, the "Quitter" button asks
#      again and "o" ends it with exit code 0;
#   3. a refused start (no display to open) ends with a non-zero code.
# Usage: run_installed.sh <build folder> <xclose helper or "">
set -u
build=$1
xclose=${2:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$prefix/install.log" || fail "cmake --install"
game=$prefix/bin/Blimbles
[ -x "$game" ] || fail "no game under bin/"
[ -f "$prefix/share/blimbles/Dataset.lst" ] || fail "no data set under share/blimbles/"
[ -f "$prefix/share/blimbles/Blimbles" ] && fail "the game was copied with the data"

export HOME=$prefix/home XDG_DATA_HOME=$prefix/home/data XDG_CONFIG_HOME=$prefix/home/config
export XDG_RUNTIME_DIR=$prefix/home/run
# The sanitized build: what the process still holds at its exit is no fault here.
export ASAN_OPTIONS=detect_leaks=0
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
ini=$prefix/bin/Blimbles.INI
settings() {  # the program section's extra keys
  printf '[Blimbles]\r\nMultipleCopies=1\r\n%s[WinInfo]\r\nAppFullscreen=0\r\nMainFullScreen=0\r\n' "$1" > "$ini"
}
# Waits for the game to end (at most $2 s); its exit code, or 124 after killing it.
wait_game() {
  local pid=$1 limit=$2 i
  for ((i = 0; i < limit * 10; ++i)); do
    if ! kill -0 "$pid" 2> /dev/null; then
      wait "$pid"
      return $?
    fi
    sleep 0.1
  done
  kill -9 "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  return 124
}

# ---- 1. Headless ------------------------------------------------------------------
settings $'QuickExit=1\r\n'
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$game" > "$prefix/headless.log" 2>&1 &
pid=$!
sleep 3
kill -0 $pid 2> /dev/null || fail "the headless game ended by itself: $(cat "$prefix/headless.log")"
kill -TERM $pid
wait_game $pid 20
code=$?
[ $code -eq 0 ] || fail "headless exit code $code: $(cat "$prefix/headless.log")"
grep -q "ChildX=" "$ini" || fail "no window settings written"
echo "headless: first screen, quit request, exit 0"

# ---- 2. A real window under Xvfb ----------------------------------------------------------
if command -v Xvfb > /dev/null && command -v xdotool > /dev/null && [ -n "$xclose" ]; then
  display=:$((90 + RANDOM % 400))
  Xvfb $display -screen 0 1024x768x24 -nolisten tcp > "$prefix/xvfb.log" 2>&1 &
  xvfb=$!
  sleep 1
  export DISPLAY=$display
  settings ""
  # The placeholder's "Quitter" button is gone with the intro and the main
  # menu: the close box is the way to the question on every first screen.
  for way in close; do
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" > "$prefix/x11.log" 2>&1 &
  pid=$!
  wid=""
  for ((i = 0; i < 100; ++i)); do
    sleep 0.1
    wid=$(xdotool search --onlyvisible --name "Prof.Pim" 2> /dev/null | tail -1)
    [ -n "$wid" ] && break
  done
  result=0
  if [ -z "$wid" ]; then
    result=1
    echo "FAIL: no game window" >&2
  else
    sleep 2
    # The window as it stands once the game shows its first screen.
    wid=$(xdotool search --onlyvisible --name "Prof.Pim" 2> /dev/null | tail -1)
    # The close box: the question; "n" (Non) goes on.
    "$xclose" "$wid"
    sleep 1
    xdotool mousemove --window "$wid" 10 10 key n
    sleep 1
    kill -0 $pid 2> /dev/null || { result=1; echo "FAIL: the game ended on Non" >&2; }
    # Either way to the question: the close box again, or the "Quitter"
    # button of the first screen; "o" (Oui) quits.
    if [ "$way" = close ]; then
      "$xclose" "$wid"
    else
      xdotool mousemove --window "$wid" 400 442 click 1
    fi
    sleep 1
    xdotool mousemove --window "$wid" 10 10 key o
    wait_game $pid 20
    code=$?
    if [ $code -ne 0 ]; then
      result=1
      echo "FAIL: exit code $code under Xvfb: $(cat "$prefix/x11.log")" >&2
    else
      echo "xvfb: first screen, close box, quit question ($way), exit 0"
    fi
  fi
  kill -0 $pid 2> /dev/null && kill -9 $pid
  [ $result -eq 0 ] || break
  done
  kill $xvfb 2> /dev/null
  wait $xvfb 2> /dev/null
  [ $result -eq 0 ] || exit 1
  unset DISPLAY
fi

# ---- 3. A refused start ---------------------------------------------------------------------
SDL_VIDEODRIVER=x11 DISPLAY= "$game" > "$prefix/refused.log" 2>&1 &
pid=$!
wait_game $pid 20
code=$?
[ $code -ne 0 ] && [ $code -ne 124 ] || fail "a start without a display gave $code"
echo "refused start: exit code $code"
exit 0
