#!/bin/bash
# Runs a window test (the screen capture, the preferences in a window) under
# its own Xvfb (skipped, code 77, without one): a copy of the program in a
# folder of its own with its settings file (the data set as InstallPath) and
# the player's folders.
# Usage: screenshots.sh <program> <output folder> <data set folder>
set -u
command -v xvfb-run > /dev/null || { echo "xvfb-run is not installed"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/bin" "$prefix/home/data" "$prefix/home/config" "$prefix/home/run"
chmod 700 "$prefix/home/run"
program=$prefix/bin/$(basename "$1")
cp "$1" "$program" || exit 1
data=$(realpath "$3")
printf '[Blimbles]\r\nInstallPath=C:%s\r\nMultipleCopies=1\r\n[WinInfo]\r\nAppFullscreen=0\r\nMainFullScreen=0\r\n' \
  "${data//\//\\}" > "$prefix/bin/Blimbles.INI"
export HOME=$prefix/home XDG_DATA_HOME=$prefix/home/data XDG_CONFIG_HOME=$prefix/home/config
export XDG_RUNTIME_DIR=$prefix/home/run
# The X and GL libraries keep memory for the life of the process: no leak check.
export ASAN_OPTIONS=detect_leaks=0
xvfb-run -a -s '-screen 0 1024x768x24 -nolisten tcp' "$program" "$2" "$3"
code=$?
echo "pictures in $2"
exit $code
