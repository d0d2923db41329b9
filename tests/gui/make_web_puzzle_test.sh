#!/usr/bin/env bash
# In the real window: type a picture path, choose Web Page, click Make
# Puzzle, close the summary; the page and puzzle.class are then beside the picture.
set -euo pipefail
program="$1"; shots="$2"; picture_source="$3"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" TX_UI_REPORT="$sandbox/report.txt"
mkdir -p "$sandbox/pics"
cp "$picture_source" "$sandbox/pics/Cat.jpg"

"$program" & pid=$!
win=$(wait_shown "Tessellix" 20) || fail "no main window"
type_picture "$win" "$sandbox/pics/Cat.jpg"
click_control "$win" main webbutton
click_control "$win" main compilebutton
wait_until 10 'grep -q "^HTML page to display puzzle created" "$TX_UI_REPORT"' || fail "no summary reported"
summary=$(wait_box "Tessellix" "$win" 10) || fail "no summary box"
mkdir -p "$shots"
import -window root "$shots/make_web_summary.png" || true
press "$summary" Return
for f in Cat.html Cat.jpg puzzle.class; do
  [ -f "$sandbox/pics/$f" ] || fail "$f is missing from the output folder"
done
grep -q '<param name="picture" value="Cat.jpg">' "$sandbox/pics/Cat.html" || fail "the page does not name the picture"
press "$win" Escape
wait_gone "$pid" 10 || fail "the program did not end"
pid=""
echo PASS
