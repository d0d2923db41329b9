#!/usr/bin/env bash
# The desktop program opens its main window titled "Tessellix"; Escape
# closes it, the process ends, and its private Windows-directory stand-in
# is gone; another program's puzzle.exe beside it is not touched.
set -euo pipefail
program="$1"; shots="$2"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); trap 'kill "$pid" 2>/dev/null || true; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" TX_UI_REPORT="$sandbox/report.txt" TX_UI_PAINTED="$sandbox/painted.txt"
mkdir -p "$XDG_CACHE_HOME/tessellix"
echo stale > "$XDG_CACHE_HOME/tessellix/puzzle.exe"

start=$(date +%s%N)
"$program" & pid=$!
win=$(wait_shown "Tessellix" 20) || fail "no window titled Tessellix"
shown=$(date +%s%N)
echo "start to window shown: $(( (shown - start) / 1000000 )) ms"
geometry=$(xdotool getwindowgeometry "$win")
echo "$geometry"
grep -q "601x372" <<<"$geometry" || fail "the client area is not 601 x 372"
mkdir -p "$shots"
wait_painted "Tessellix" 20 || fail "the window never drew"
import -window "$win" "$shots/main_window.png" || import -window root "$shots/main_window.png"
[ -s "$shots/main_window.png" ] || fail "no screenshot"

press "$win" Escape
wait_gone "$pid" 10 || fail "the program did not end after Escape"
wait "$pid" || fail "the program ended with a failure status"
[ "$(ls -A "$XDG_CACHE_HOME/tessellix")" = "puzzle.exe" ] || fail "left behind: $(ls -A "$XDG_CACHE_HOME/tessellix")"
[ "$(cat "$XDG_CACHE_HOME/tessellix/puzzle.exe")" = "stale" ] || fail "another program's puzzle.exe was touched"
echo "PASS"
