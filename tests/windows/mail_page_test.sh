#!/usr/bin/env bash
# The one-file page from the Windows maker under Wine: a 24-megapixel JPEG
# of more than 15 MB is carried as a copy that GDI+ scaled to 3000 pixels a
# side and encoded as JPEG, so the page stays under 15 MB and says so; the
# picture beside the page keeps its size. A bitmap of more than 15 MB with
# alpha bit fields (which GDI+ under Wine does not decode) is carried as a
# JPEG copy too.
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

# 2048 x 2048 pixels of 32 bits, with red, green, blue and alpha masks after
# a 40-byte info header: 16 MB.
python3 - "$sandbox/Alpha.bmp" <<'PY' || fail "no test bitmap"
import struct, sys
width = height = 2048
row = bytes([40, 90, 200, 128]) * width  # blue, green, red, alpha
header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 6, len(row) * height, 2835, 2835, 0, 0)
masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
offset = 14 + len(header) + len(masks)
with open(sys.argv[1], "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", offset + len(row) * height, 0, 0, offset) + header + masks + row * height)
PY
out=$(wine "$cli" make --picture "$(winepath -w "$sandbox/Alpha.bmp")" --build web \
  --save-to "$(winepath -w "$sandbox/out/Alpha.html")" 2>"$sandbox/err") || fail "bitmap build: $(cat "$sandbox/err")"
page="$sandbox/out/Alpha.puzzle.html"
[ -s "$page" ] || fail "no one-file page of the bitmap: $out $(ls "$sandbox/out")"
grep -q 'data-tessellix-file="Alpha.bmp" src="data:image/jpeg;base64,/9j/' "$page" || fail "the bitmap is not carried as a JPEG"
echo "Windows maker: a bitmap of 16 MB with alpha bit fields, one-file page of $(stat -c %s "$page") bytes"
