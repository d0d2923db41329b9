#!/usr/bin/env bash
# In the real window, a photo of 108 megapixels becomes a puzzle in two
# steps: Make Puzzle shows "Picture Too Large" with the offer of a copy
# scaled to fit, and Yes (the Return button) makes the copy beside the
# outputs and the puzzle from it. The photo stays as it was.
set -euo pipefail
program="$1"; shots="$2"; flat_jpeg="$3"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" XDG_CONFIG_HOME="$sandbox/config" TX_UI_REPORT="$sandbox/report.txt"
mkdir -p "$sandbox/pics"
photo="$sandbox/pics/Phone.jpg"
"$flat_jpeg" 12000 9000 "$photo"
before=$(md5sum <"$photo")

"$program" & pid=$!
win=$(wait_shown "Tessellix" 20) || fail "no main window"
type_picture "$win" "$photo"
click_control "$win" main webbutton
click_control "$win" main compilebutton
# Step 1: the refusal, with its offer.
wait_report "Picture Too Large" 20 || fail "no Picture Too Large box reported"
grep -qF "Make the puzzle from a copy scaled to fit, written as $sandbox/pics/Phone-scaled.jpg?" "$TX_UI_REPORT" \
  || fail "the box offers no copy: $(cat "$TX_UI_REPORT")"
question=$(wait_box "Picture Too Large" "$win" 10) || fail "no question box"
mkdir -p "$shots"
import -window root "$shots/scale_to_fit_question.png" || true
# Step 2: Yes.
press "$question" Return
wait_until 60 'grep -q "^HTML page to display puzzle created" "$TX_UI_REPORT"' || fail "no summary: $(cat "$TX_UI_REPORT")"
summary=$(wait_box "Tessellix" "$win" 10) || fail "no summary box"
press "$summary" Return
[ "$(identify -ping -format '%m %w %h' "$sandbox/pics/Phone-scaled.jpg")" = "JPEG 9000 6750" ] || fail "the copy"
grep -qF '<param name="picture" value="Phone-scaled.jpg">' "$sandbox/pics/Phone.html" || fail "the page does not name the copy"
grep -qF 'width="9000"' "$sandbox/pics/Phone.html" || fail "the page has not the copy's size"
[ "$(md5sum <"$photo")" = "$before" ] || fail "the photo changed"
press "$win" Escape
wait_gone "$pid" 10 || fail "the program did not end"
pid=""
echo PASS
