#!/usr/bin/env bash
# With no mail program on the desktop, Send To A Friend after a Both build
# shows one box, "Send To A Friend", that says so and names the one-file
# page to attach by hand and the page's files to publish.
set -euo pipefail
program="$1"; shots="$2"; picture_source="$3"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache"
# No mailto: handler anywhere xdg-open looks, and no browser to fall back on.
export XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data" XDG_DATA_DIRS="$sandbox/data"
export XDG_CONFIG_DIRS="$sandbox/config" BROWSER=false
export TX_UI_REPORT="$sandbox/boxes.txt"
mkdir -p "$sandbox/pics" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
cp "$picture_source" "$sandbox/pics/Cat.jpg"

"$program" & pid=$!
win=$(wait_window "Tessellix" 20) || fail "no main window"
sleep 0.3
type_picture "$win" "$sandbox/pics/Cat.jpg"
click_at "$win" 128 224           # Make Puzzle, Build For "Both" as at start
summary=$(wait_box "Tessellix" "$win" 30) || fail "no summary box"
press "$summary" Return
[ -f "$sandbox/pics/Cat.exe" ] || fail "the build made no Cat.exe"

click_at "$win" 148 272           # Send To A Friend
box=$(wait_window "Send To A Friend" 20) || fail "no Send To A Friend box"
sleep 0.3
mkdir -p "$shots"
import -window root "$shots/send_failure.png" || true
report=$(cat "$TX_UI_REPORT")
echo "$report"
grep -qF "Send To A Friend" <<<"$report" || fail "the box is not reported"
grep -qF 'no program on this computer opens "mailto:" addresses' <<<"$report" || fail "the box does not say what failed"
# The one-file page for e-mail (ticked by default) is the file to attach, not the program.
grep -qxF "$sandbox/pics/Cat.puzzle.html" <<<"$report" || fail "the box does not name the one-file page"
grep -qxF "$sandbox/pics/Cat.exe" <<<"$report" && fail "the box asks to attach the program"
grep -qxF "$sandbox/pics/Cat.html" <<<"$report" || fail "the box does not name the page"
press "$box" Return
sleep 0.3
press "$win" Escape
wait_gone "$pid" 10 || fail "the program did not end"
pid=""
echo PASS
