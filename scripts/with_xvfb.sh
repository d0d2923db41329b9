#!/usr/bin/env bash
# Runs a command on a display of its own: with_xvfb.sh COMMAND [ARGS...]
# Xvfb picks a free display number itself and writes it to the descriptor
# given with -displayfd once it accepts connections, so nothing is guessed
# and nothing waits on the clock (a guessed number can still belong to a
# server that is going away, whose clients then fail with "Can't open
# display"). -noreset keeps the server as it is when its last client
# leaves; a reset then would refuse the next test's connection while it
# runs.
set -euo pipefail
folder="$(mktemp -d)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$folder"' EXIT
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
server=$!
# Blocks until the server is ready; end of file when it failed to start.
number=""
read -r number <"$folder/display" || true
[ -n "$number" ] || { echo "with_xvfb: Xvfb did not start:" >&2; cat "$folder/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
"$@"
