#!/usr/bin/env bash
# The one-file page from the Windows maker under Wine: a 24-megapixel JPEG
# of more than 15 MB is carried as a copy that GDI+ scaled to 3000 pixels a
# side and encoded as JPEG, so the page stays under 15 MB and says so; the
# picture beside the page keeps its size.
set -uo pipefail
cli="$1"; make_jpeg="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
sandbox=$(mktemp -d); trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/out"

"$make_jpeg" 6000 4000 90 95 "$sandbox/Photo.jpg" || fail "no test photo"
photo=$(stat -c %s "$sandbox/Photo.jpg")
[ "$photo" -gt 15000000 ] || fail "the photo is only $photo bytes"
start=$(date +%s%N)
out=$(wine "$cli" make --picture "$(winepath -w "$sandbox/Photo.jpg")" --build web \
  --save-to "$(winepath -w "$sandbox/out/Photo.html")" 2>"$sandbox/err") || fail "build: $(cat "$sandbox/err")"
ms=$(( ($(date +%s%N) - start) / 1000000 ))
page="$sandbox/out/Photo.puzzle.html"
[ -s "$page" ] || fail "no one-file page: $(ls "$sandbox/out")"
size=$(stat -c %s "$page")
[ "$size" -lt 15000000 ] || fail "the one-file page is $size bytes"
grep -q "scaled down to at most 3000 pixels a side" <<<"$out" || fail "the summary does not say it was scaled: $out"
grep -q '<applet code="puzzle.class" width="3000" height="2000">' "$page" || fail "the page is not sized to the copy"
grep -q 'data-tessellix-file="Photo.jpg" src="data:image/jpeg;base64,/9j/' "$page" || fail "no JPEG carried"
cmp -s "$sandbox/Photo.jpg" "$sandbox/out/Photo.jpg" || fail "the picture beside the page is not the original"
echo "Windows maker: 24 MP photo of $photo bytes, one-file page of $size bytes, build $ms ms under Wine"
