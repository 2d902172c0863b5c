#!/bin/bash
# Installs the game into a temporary prefix and starts the installed game:
#   1. headless (SDL's offscreen video): it starts on the stock data set, a quit
#      request from outside ends it with exit code 0 (QuickExit), and it wrote
#      its window settings on the way out;
#   2. in a real SDL window under Xvfb (when Xvfb and xdotool are there): the
#      close box asks the quit question, "n" goes on, the close box asks
#      again and "o" ends it with exit code 0; full screen and the window's
#      place are kept across runs;
#      a tooltip opens over the main menu's quit control once the pointer
#      rests there; "-a" shows the launcher, a window shaped like its picture,
#      whose buttons switch its pages and whose play button starts the game
#      and ends the launcher (with the xprobe helper);
#   3. a refused start (no display to open) ends with a non-zero code.
# Usage: run_installed.sh <build folder> <xclose helper or ""> [<xprobe helper>]
set -u
build=$1
xclose=${2:-}
xprobe=${3:-}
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
  # Starts the game in a window; $wid: its window once the first screen shows.
  start_x11() {
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" >> "$prefix/x11.log" 2>&1 &
    pid=$!
    wid=""
    for ((i = 0; i < 100; ++i)); do
      sleep 0.1
      wid=$(xdotool search --onlyvisible --name "Prof.Pim" 2> /dev/null | tail -1)
      [ -n "$wid" ] && break
    done
    sleep 2
    wid=$(xdotool search --onlyvisible --name "Prof.Pim" 2> /dev/null | tail -1)
    [ -n "$wid" ]
  }

  settings ""
  # The close box leads to the question on every first screen.
  for way in close; do
  result=0
  if ! start_x11; then
    result=1
    echo "FAIL: no game window" >&2
  else
    # The close box: the question; "n" (Non) goes on.
    "$xclose" "$wid"
    sleep 1
    xdotool mousemove --window "$wid" 10 10 key n
    sleep 1
    kill -0 $pid 2> /dev/null || { result=1; echo "FAIL: the game ended on Non" >&2; }
    # The close box again; "o" (Oui) quits.
    "$xclose" "$wid"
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
  # Full screen and the window's place through the SDL back end, kept across
  # runs: moved, switched to full screen (Alt+Enter), quit; the next run
  # starts in full screen (Alt+Enter takes it back to a window, so it was)
  # and comes back to a window where it was.
  # Alt held over a frame of the game (its frames latch the keys 20 times a second).
  alt_enter() {
    xdotool mousemove --window "$wid" 10 10 keydown alt keydown Return
    sleep 0.3
    xdotool keyup Return keyup alt
    sleep 1.5
    wid=$(xdotool search --onlyvisible --name "Prof.Pim" 2> /dev/null | tail -1)
  }
  geometry() { xdotool getwindowgeometry "$wid" | tr -d ' ' | sed -n 's/^Geometry://p'; }
  position() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1,\2/p'; }
  if [ $result -eq 0 ]; then
    settings $'QuickExit=1\r\n'
    start_x11 || { result=1; echo "FAIL: no window for the full-screen run" >&2; }
  fi
  if [ $result -eq 0 ]; then
    xdotool windowmove "$wid" 132 96
    sleep 1
    alt_enter
    full=$(geometry)
    kill -TERM $pid
    wait_game $pid 20
    code=$?
    grep -q "AppFullscreen=1" "$ini" || { result=1; echo "FAIL: full screen not kept ($full): $(cat "$ini")" >&2; }
    grep -q "ChildX=132" "$ini" || { result=1; echo "FAIL: the place was not kept: $(cat "$ini")" >&2; }
    # Without a window manager the back end gives the window the screen itself.
    [ "$full" = "1024x768" ] || { result=1; echo "FAIL: full screen gave a window of $full" >&2; }
    [ $code -eq 0 ] || { result=1; echo "FAIL: exit code $code" >&2; }
  fi
  if [ $result -eq 0 ]; then
    start_x11 || { result=1; echo "FAIL: no window for the second run" >&2; }
    alt_enter
    back=$(geometry)
    place=$(position)
    kill -TERM $pid
    wait_game $pid 20
    [ "$back" = "800x600" ] || { result=1; echo "FAIL: back to a window gave $back" >&2; }
    case "$place" in 132,*) ;; *) result=1; echo "FAIL: the window came back at $place" >&2 ;; esac
    grep -q "AppFullscreen=0" "$ini" || { result=1; echo "FAIL: windowed not kept: $(cat "$ini")" >&2; }
    [ $result -eq 0 ] && echo "xvfb: full screen and the window's place kept across runs"
  fi
  kill -0 $pid 2> /dev/null && kill -9 $pid
  # A tooltip in the SDL window: the pointer rests on "Quitter" (45, 391,
  # 280 x 32) at (185, 407) and the box opens 10 right of and 20 below it.
  if [ $result -eq 0 ] && [ -n "$xprobe" ]; then
    settings $'QuickExit=1\r\n'
    if start_x11; then
      xdotool mousemove --window "$wid" 10 10 key space
      sleep 1
      xdotool mousemove --window "$wid" 185 407
      seen=""
      for ((i = 0; i < 60; ++i)); do
        sleep 0.5
        # Its dark frame at the corner, its pale inside by the right edge.
        px=$("$xprobe" pixel "$wid" 195 427)
        inside=$("$xprobe" pixel "$wid" 270 430)
        case "$px/$inside" in 5[0-9a-f]4[0-9a-f]2[0-9a-f]/f[0-9a-f]f[0-9a-f]b[0-9a-f]) seen=$px; break ;; esac
      done
      [ -n "$seen" ] || { result=1; echo "FAIL: no tooltip over the quit control (pixels $px $inside)" >&2; }
      # Moved off: it goes.
      xdotool mousemove --window "$wid" 400 20
      sleep 1
      px=$("$xprobe" pixel "$wid" 195 427)
      [ "$px" = "$seen" ] && { result=1; echo "FAIL: the tooltip stayed when the pointer left" >&2; }
      kill -TERM $pid
      wait_game $pid 20
      [ $result -eq 0 ] && echo "xvfb: a tooltip opens over the menu after the pause and goes"
    else
      result=1
      echo "FAIL: no window for the tooltip run" >&2
    fi
  fi
  kill -0 $pid 2> /dev/null && kill -9 $pid
  # The launcher: its window takes the outline of the blimp (480 x 360), its
  # buttons switch the pages, and "Jouer" (at 230, 100) starts the game and
  # ends the launcher; the game's close box then ends the game (QuickExit).
  if [ $result -eq 0 ] && [ -n "$xprobe" ]; then
    settings $'QuickExit=1\r\n'
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" -a >> "$prefix/x11.log" 2>&1 &
    pid=$!
    lwid=""
    for ((i = 0; i < 100; ++i)); do
      sleep 0.1
      lwid=$(xdotool search --onlyvisible --name "automatique" 2> /dev/null | tail -1)
      [ -n "$lwid" ] && break
    done
    # SDL may make the window anew when it first draws: look it up again.
    sleep 2
    lwid=$(xdotool search --onlyvisible --name "automatique" 2> /dev/null | tail -1)
    if [ -z "$lwid" ]; then
      result=1
      echo "FAIL: no launcher window" >&2
    else
      read -r rects x0 y0 x1 y1 <<< "$("$xprobe" shape "$lwid")"
      # Many rows, inside the picture and off its corners.
      if [ "${rects:-0}" -lt 10 ] || [ "$x0" -le 0 ] || [ "$y0" -le 0 ] || [ "$x1" -ge 480 ] || [ "$y1" -gt 360 ]; then
        result=1
        echo "FAIL: the launcher is not shaped like its picture ($rects $x0 $y0 $x1 $y1)" >&2
      fi
      press() { xdotool mousemove --window "$lwid" "$1" "$2" mousedown 1; sleep 0.3; xdotool mouseup 1; sleep 1.5; }
      play=$("$xprobe" pixel "$lwid" 230 100)
      press 230 238  # Plus...
      more=$("$xprobe" pixel "$lwid" 230 100)
      press 230 312  # Retour
      back=$("$xprobe" pixel "$lwid" 230 100)
      [ "$more" != "$play" ] && [ "$back" = "$play" ] ||
        { result=1; echo "FAIL: the launcher's pages did not switch ($play $more $back)" >&2; }
      press 230 100  # Jouer
      wait_game $pid 40
      code=$?
      [ $code -eq 0 ] || { result=1; echo "FAIL: the launcher ended with $code" >&2; }
      gwid=""
      # A sanitized game on a loaded machine may take a while to show its window.
      for ((i = 0; i < 600; ++i)); do
        sleep 0.1
        gwid=$(xdotool search --onlyvisible --name "Prof.Pim\$" 2> /dev/null | tail -1)
        [ -n "$gwid" ] && break
      done
      if [ -z "$gwid" ]; then
        result=1
        echo "FAIL: play did not start the game" >&2
      else
        sleep 2
        gwid=$(xdotool search --onlyvisible --name "Prof.Pim\$" 2> /dev/null | tail -1)
        # The game is the launcher's child, not ours: its window names its process.
        gpid=$(xdotool getwindowpid "$gwid" 2> /dev/null)
        "$xclose" "$gwid"
        for ((i = 0; i < 200; ++i)); do
          sleep 0.1
          [ -z "$(xdotool search --onlyvisible --name "Prof.Pim\$" 2> /dev/null)" ] && break
        done
        if [ -n "$(xdotool search --onlyvisible --name "Prof.Pim\$" 2> /dev/null)" ]; then
          result=1
          echo "FAIL: the game the launcher started did not quit" >&2
          [ -n "$gpid" ] && kill -9 "$gpid" 2> /dev/null
        fi
      fi
      [ $result -eq 0 ] && echo "xvfb: the launcher's shaped window, its pages, play starts the game"
    fi
  fi
  kill -0 $pid 2> /dev/null && kill -9 $pid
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
