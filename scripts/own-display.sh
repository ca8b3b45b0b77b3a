#!/usr/bin/env bash
# Runs a command under an X server of its own: Xvfb at the game's screen
# size on a free display number, named in DISPLAY, ended with the command.
# Tests with windows run side by side this way, each window taking only its
# own test's input. Exits with the command's status.
set -uo pipefail
number_file="$(mktemp)"
# -noreset: the server would reset when its last client leaves, refusing a
# program that connects meanwhile (slow on a busy machine).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$number_file"' EXIT
# The number comes once the server takes clients; the bound is for a
# machine that never schedules it.
for _ in $(seq 600); do
  [ -s "$number_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$number_file" ]; then
  echo "own-display.sh: Xvfb did not start (is it installed?)" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$number_file")"
"$@"
