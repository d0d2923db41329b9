#!/usr/bin/env bash
# In the real window: type a picture path, choose Web Page, click Make
# Puzzle, close the summary; the page and puzzle.class are then beside the picture.
set -euo pipefail
program="$1"; shots="$2"; picture_source="$3"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache"
mkdir -p "$sandbox/pics"
cp "$picture_source" "$sandbox/pics/Cat.jpg"

"$program" & pid=$!
win=$(wait_window "Tessellix" 20) || fail "no main window"
sleep 0.3
type_picture "$win" "$sandbox/pics/Cat.jpg"
click_at "$win" 175 93            # Build For: Web Page
click_at "$win" 128 224           # Make Puzzle
summary=$(wait_box "Tessellix" "$win" 10) || fail "no summary box"
sleep 0.3
mkdir -p "$shots"
import -window root "$shots/make_web_summary.png" || true
press "$summary" Return
sleep 0.3
for f in Cat.html Cat.jpg puzzle.class; do
  [ -f "$sandbox/pics/$f" ] || fail "$f is missing from the output folder"
done
grep -q '<param name="picture" value="Cat.jpg">' "$sandbox/pics/Cat.html" || fail "the page does not name the picture"
press "$win" Escape
wait_gone "$pid" 10 || fail "the program did not end"
pid=""
echo PASS
