#!/usr/bin/env bash
# "tessellix PICTURE", as a file manager's "Open With" starts it: the window
# opens with PICTURE in the picture box, so that Make Puzzle alone builds the
# puzzle beside it; a second argument is named as ignored on standard error.
set -euo pipefail
program="$1"; picture_source="$2"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache"
export TX_UI_REPORT="$sandbox/boxes.txt"
mkdir -p "$sandbox/pics"
cp "$picture_source" "$sandbox/pics/Cat.jpg"

"$program" "$sandbox/pics/Cat.jpg" "$sandbox/pics/Dog.jpg" 2>"$sandbox/stderr.txt" & pid=$!
win=$(wait_window "Tessellix" 20) || fail "no main window"
xdotool windowfocus --sync "$win"
grep -q "ignored: $sandbox/pics/Dog.jpg" "$sandbox/stderr.txt" || fail "the second argument is not named as ignored"
click_at "$win" 175 93            # Build For: Web Page
click_at "$win" 128 224           # Make Puzzle, with nothing typed
for _ in $(seq 1 300); do grep -qx "Tessellix" "$TX_UI_REPORT" 2>/dev/null && break; sleep 0.1; done
grep -qx "Tessellix" "$TX_UI_REPORT" || fail "no summary: $(cat "$TX_UI_REPORT" 2>/dev/null)"
[ -f "$sandbox/pics/Cat.html" ] || fail "the puzzle was not made beside the picture"
grep -q '<param name="picture" value="Cat.jpg">' "$sandbox/pics/Cat.html" || fail "the page does not name the picture"
summary=$(wait_box "Tessellix" "$win" 10) || fail "no summary box"
press "$summary" Return
press "$win" Escape
wait_gone "$pid" 10 || fail "the program did not end"
pid=""
echo PASS
