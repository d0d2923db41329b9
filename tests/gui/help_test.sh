#!/usr/bin/env bash
# Help, started from a folder without a help page:
# - with no page beside the program either, a second window titled
#   "Tessellix" opens, tall enough for the seven paragraphs of the built-in
#   text; Return closes it, and Escape then quits the program;
# - with "puzinstruct.html" beside the program, the desktop is asked to open
#   that page (a stand-in xdg-open records what it is given).
set -euo pipefail
program="$1"; shots="$2"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" TX_UI_REPORT="$sandbox/boxes.txt"
mkdir -p "$sandbox/cwd" "$sandbox/program" "$sandbox/bin"
# The program in a folder of its own, so that what lies beside it is the test's choice.
cp "$program" "$sandbox/program/tessellix"
cat >"$sandbox/bin/xdg-open" <<STUB
#!/bin/sh
echo "\$1" >>"$sandbox/opened.txt"
STUB
chmod +x "$sandbox/bin/xdg-open"
export PATH="$sandbox/bin:$PATH"
cd "$sandbox/cwd"

# other_window: the id of a visible "Tessellix" window that is not the main window.
other_window() {
  xdotool search --onlyvisible --name "^Tessellix\$" 2>/dev/null | grep -vx "$main" | head -n 1
}

"$sandbox/program/tessellix" & pid=$!
main=$(wait_shown "Tessellix" 20) || fail "no window titled Tessellix"
click_control "$main" main helpbutton
wait_until 20 'grep -qxF "Tessellix - Help" "$TX_UI_REPORT"' || fail "Help showed no built-in text"
box=$(wait_box "Tessellix" "$main" 20) || fail "the help box is not shown"
geometry=$(xdotool getwindowgeometry "$box")
echo "help box: $geometry"
height=$(sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p' <<<"$geometry")
[ "${height:-0}" -ge 250 ] || fail "the help box is too small for the built-in text (height ${height:-?})"
mkdir -p "$shots"
import -window "$box" "$shots/help_box.png" || import -window root "$shots/help_box.png"
[ -s "$shots/help_box.png" ] || fail "no screenshot"

press "$box" Return
wait_until 10 '[ -z "$(other_window)" ]' || fail "Return did not close the help box"
kill -0 "$pid" 2>/dev/null || fail "the program ended with the help box"
press "$main" Escape
wait_gone "$pid" 10 || fail "the program did not end after Escape"
wait "$pid" || fail "the program ended with a failure status"
pid=""

# Now with the page beside the program.
echo "<html>help</html>" >"$sandbox/program/puzinstruct.html"
: >"$TX_UI_REPORT"
"$sandbox/program/tessellix" & pid=$!
main=$(wait_shown "Tessellix" 20) || fail "no window titled Tessellix"
click_control "$main" main helpbutton
wait_until 20 '[ -s "$sandbox/opened.txt" ]' || fail "Help asked the desktop to open nothing"
[ "$(cat "$sandbox/opened.txt")" = "$sandbox/program/puzinstruct.html" ] || fail "Help opened $(cat "$sandbox/opened.txt")"
grep -qxF "Tessellix - Help" "$TX_UI_REPORT" && fail "Help showed the built-in text although the page is there"
press "$main" Escape
wait_gone "$pid" 10 || fail "the program did not end after Escape"
pid=""
echo "PASS"
