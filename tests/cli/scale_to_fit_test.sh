#!/usr/bin/env bash
# A photo of 108 megapixels (12000 x 9000, over the 64-megapixel limit)
# becomes a puzzle in two steps: Make Puzzle refuses it and offers a copy
# scaled to fit, and --scale-to-fit answers Yes. The copy is a JPEG beside
# the outputs; the photo is only read; the outputs keep the photo's name.
set -uo pipefail
cli="$1"; flat_jpeg="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
sandbox=$(mktemp -d); trap 'rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache"
mkdir -p "$sandbox/pics" "$sandbox/web"
photo="$sandbox/pics/Phone.jpg"; copy="$sandbox/web/Phone-scaled.jpg"
"$flat_jpeg" 12000 9000 "$photo" || fail "no photo"
before=$(md5sum <"$photo")
question="Make the puzzle from a copy scaled to fit, written as $copy?  The picture itself stays as it is."

# Step 1: the refusal, now a question; the console answers No without the flag.
"$cli" make --picture "$photo" --build web --save-to "$sandbox/web/" >/dev/null 2>"$sandbox/err"; rc=$?
[ "$rc" -eq 1 ] || fail "without --scale-to-fit exited $rc"
grep -qF "Picture Too Large: File: $photo is too large to play as a puzzle: it is 12000 x 9000 pixels" "$sandbox/err" \
  || fail "no refusal: $(cat "$sandbox/err")"
grep -qxF "$question" "$sandbox/err" || fail "no question: $(cat "$sandbox/err")"
grep -qx "(answered No)" "$sandbox/err" || fail "not answered No"
[ -z "$(ls -A "$sandbox/web")" ] || fail "answering No wrote: $(ls "$sandbox/web")"

# Step 2: Yes. The largest DCT scale that fits is 6/8: 9000 x 6750 = 60.75 megapixels.
out=$(/usr/bin/time -f "%e s, %M KB" -o "$sandbox/time" "$cli" make --picture "$photo" --build web \
        --save-to "$sandbox/web/" --scale-to-fit 2>"$sandbox/err"); rc=$?
[ "$rc" -eq 0 ] || fail "--scale-to-fit exited $rc: $(cat "$sandbox/err")"
echo "making the copy and the puzzle: $(cat "$sandbox/time")"
grep -qx "(answered Yes)" "$sandbox/err" || fail "not answered Yes: $(cat "$sandbox/err")"
[ "$(identify -ping -format '%m %w %h %[jpeg:sampling-factor]' "$copy")" = "JPEG 9000 6750 2x2,1x1,1x1" ] \
  || fail "the copy: $(identify -ping "$copy")"
# The colours survive: the left half orange, the right half blue (read at
# an eighth of the size, which libjpeg decodes without the whole picture).
pixel() {
  convert -define jpeg:size=1125x844 "$copy" -resize '100x75!' -crop "1x1+$1+37" -format '%[fx:int(255*r)] %[fx:int(255*b)]' info:
}
left=$(pixel 10); right=$(pixel 90)
read -r lr lb <<<"$left"; read -r rr rb <<<"$right"
[ "$lr" -gt 180 ] && [ "$lb" -lt 60 ] && [ "$rr" -lt 50 ] && [ "$rb" -gt 190 ] || fail "colours: left $left, right $right"
[ "$(md5sum <"$photo")" = "$before" ] || fail "the photo changed"
page="$sandbox/web/Phone.html"
for line in 'width="9000"' 'height="6750"' '<param name="picture" value="Phone-scaled.jpg">'; do
  grep -qF "$line" "$page" || fail "the page lacks $line"
done
[ -s "$sandbox/web/Phone.puzzle.html" ] || fail "no one-file page"
grep -qF "copy puzzle.class, puzzle.js, $copy, and $page" <<<"$out" || fail "the summary: $out"

# Again: the same copy is used as it stands, without a question about it.
"$cli" make --picture "$photo" --build web --save-to "$sandbox/web/game.html" --scale-to-fit >/dev/null 2>"$sandbox/err" \
  || fail "the second build failed: $(cat "$sandbox/err")"
grep -q "File Exists: File: $copy" "$sandbox/err" && fail "asked about the copy of the same photo"
[ -s "$sandbox/web/game.html" ] || fail "no second page"

# Another file of the copy's name is kept unless the user agrees.
echo "not a copy" >"$copy"
"$cli" make --picture "$photo" --build web --save-to "$sandbox/web/" --scale-to-fit >/dev/null 2>"$sandbox/err"; rc=$?
[ "$rc" -eq 1 ] || fail "keeping another file exited $rc"
grep -qF "File Exists: File: $copy already exists.  Overwrite?" "$sandbox/err" || fail "no question: $(cat "$sandbox/err")"
grep -qF "Scaled Copy Not Written: File: $copy was kept, so the puzzle was not made" "$sandbox/err" \
  || fail "not said: $(cat "$sandbox/err")"
[ "$(cat "$copy")" = "not a copy" ] || fail "the file was replaced"
"$cli" make --picture "$photo" --build web --save-to "$sandbox/web/" --scale-to-fit --overwrite yes >/dev/null 2>&1 \
  || fail "--overwrite yes did not replace it"
[ "$(identify -ping -format '%w' "$copy")" = "9000" ] || fail "not replaced by the copy"
echo PASS
