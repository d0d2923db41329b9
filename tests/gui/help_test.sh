#!/usr/bin/env bash
# Help with no help page in the current directory (the program runs in an
# empty folder, although a page may lie beside the program): a second
# window titled "Tessellix" opens, tall enough for the seven paragraphs of
# the built-in text; Return closes it, and Escape then quits the program.
set -euo pipefail
program="$1"; shots="$2"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); trap 'kill "$pid" 2>/dev/null || true; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache"
mkdir -p "$sandbox/cwd"
cd "$sandbox/cwd"

"$program" & pid=$!
main=$(wait_window "Tessellix" 20) || fail "no window titled Tessellix"
sleep 0.3
# The Help button: left 494, top 16, 89 x 25.
click_at "$main" 538 28

# other_window: the id of a visible "Tessellix" window that is not the main window.
other_window() {
  xdotool search --onlyvisible --name "^Tessellix\$" 2>/dev/null | grep -vx "$main" | head -n 1
}
box=""
for _ in $(seq 1 100); do
  box=$(other_window) && [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "Help showed no box titled Tessellix"
geometry=$(xdotool getwindowgeometry "$box")
echo "help box: $geometry"
height=$(sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p' <<<"$geometry")
[ "${height:-0}" -ge 250 ] || fail "the help box is too small for the built-in text (height ${height:-?})"
sleep 0.3
mkdir -p "$shots"
import -window "$box" "$shots/help_box.png" || import -window root "$shots/help_box.png"
[ -s "$shots/help_box.png" ] || fail "no screenshot"
[ ! -e "$sandbox/cwd/puzinstruct.html" ] || fail "a help page appeared in the current directory"

press "$box" Return
for _ in $(seq 1 50); do
  [ -z "$(other_window)" ] && break
  sleep 0.1
done
[ -z "$(other_window)" ] || fail "Return did not close the help box"
kill -0 "$pid" 2>/dev/null || fail "the program ended with the help box"

press "$main" Escape
wait_gone "$pid" 10 || fail "the program did not end after Escape"
wait "$pid" || fail "the program ended with a failure status"
echo "PASS"
