#!/usr/bin/env bash
# tessellix-cli make from a shell: a web build makes the page, the applet copy
# and prints the summary; failures and bad usage give their exit statuses.
set -uo pipefail
cli="$1"; picture_source="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
sandbox=$(mktemp -d); trap 'rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache"
mkdir -p "$sandbox/pics" "$sandbox/web"
cp "$picture_source" "$sandbox/pics/Cat.jpg"

out=$("$cli" make --picture "$sandbox/pics/Cat.jpg" --build web 2>"$sandbox/err"); rc=$?
[ "$rc" -eq 0 ] || fail "web build exited $rc: $(cat "$sandbox/err")"
[ -f "$sandbox/pics/Cat.html" ] && [ -f "$sandbox/pics/puzzle.class" ] || fail "page or applet missing"
grep -q "^HTML page to display puzzle created." <<<"$out" || fail "no summary on stdout: $out"
[ ! -s "$sandbox/err" ] || fail "unexpected boxes: $(cat "$sandbox/err")"
# The page plays in today's browsers unless --applet-only: puzzle.js beside it and named.
grep -q '^<script src="puzzle.js"></script>'$'\r''$' "$sandbox/pics/Cat.html" || fail "the page does not load puzzle.js"
[ -s "$sandbox/pics/puzzle.js" ] || fail "puzzle.js was not copied beside the page"
grep -q "copy puzzle.class, puzzle.js, $sandbox/pics/Cat.jpg, and" <<<"$out" || fail "the summary does not name puzzle.js: $out"
mkdir -p "$sandbox/plain"
out=$("$cli" make --picture "$sandbox/pics/Cat.jpg" --build web --save-to "$sandbox/plain/" --applet-only) \
  || fail "--applet-only build failed"
grep -q "<script" "$sandbox/plain/Cat.html" && fail "--applet-only page loads a script"
[ ! -e "$sandbox/plain/puzzle.js" ] || fail "--applet-only copied puzzle.js"
grep -q "copy puzzle.class, $sandbox/plain/Cat.jpg, and $sandbox/plain/Cat.html" <<<"$out" || fail "--applet-only summary: $out"
# The one-file page for e-mail is made unless --no-mail-page, and named with its size.
[ -s "$sandbox/plain/Cat.puzzle.html" ] || fail "no one-file page beside the page"
grep -q "^To e-mail the puzzle, attach $sandbox/plain/Cat.puzzle.html ([0-9.]* [KM]B): " <<<"$out" \
  || fail "the summary does not name the one-file page: $out"
mkdir -p "$sandbox/nomail"
out=$("$cli" make --picture "$sandbox/pics/Cat.jpg" --build web --save-to "$sandbox/nomail/" --no-mail-page) \
  || fail "--no-mail-page build failed"
[ ! -e "$sandbox/nomail/Cat.puzzle.html" ] || fail "--no-mail-page made the one-file page"
grep -q "e-mail" <<<"$out" && fail "--no-mail-page summary names a page for e-mail: $out"

# Options as flags, with the picture copied into another save-to folder.
"$cli" make --picture "$sandbox/pics/Cat.jpg" --build web --save-to "$sandbox/web/game.htm" --columns 007 \
  --rows 99 --title 'Say "cheese" & smile' --no-thumbnail --prescrambled --completion HTTP://WWW.X.ORG >/dev/null 2>&1 \
  || fail "build with options failed"
page="$sandbox/web/game.html"
for line in 'value="Cat.jpg"' 'name="columns" value="7"' 'name="rows" value="40"' 'name="thumb" value="0"' \
            'name="prescramble" value="1"' 'value="HTTP://WWW.X.ORG"' 'value="Say &quot;cheese&quot; &amp; smile"'; do
  grep -qF "$line" "$page" || fail "the page lacks $line"
done
[ -f "$sandbox/web/Cat.jpg" ] || fail "the picture was not copied beside the page"

# "File Exists" is answered No unless --overwrite yes; a file kept means
# nothing is made, and the summary says which file was kept.
echo "old" > "$sandbox/web/game.html"
rm -f "$sandbox/web/game.puzzle.html"
out=$("$cli" make --picture "$sandbox/pics/Cat.jpg" --build web --save-to "$sandbox/web/game.html" 2>"$sandbox/err"); rc=$?
[ "$rc" -eq 1 ] || fail "a build that kept the old page and made nothing exited $rc"
grep -q "^File Exists: File: $sandbox/web/game.html already exists.  Overwrite?" "$sandbox/err" || fail "no question"
[ "$(cat "$sandbox/web/game.html")" = "old" ] || fail "the old page was replaced"
grep -q "^$sandbox/web/game.html was kept, as you chose, and no file was written" <<<"$out" || fail "kept summary: $out"
[ ! -e "$sandbox/web/game.puzzle.html" ] || fail "the one-file page was made beside a kept page"
"$cli" make --picture "$sandbox/pics/Cat.jpg" --build web --save-to "$sandbox/web/game.html" --overwrite yes >/dev/null 2>&1
grep -q "<html>" "$sandbox/web/game.html" || fail "--overwrite yes kept the old page"

# A failure box: exit 1 and the box on stderr.
"$cli" make --picture "$sandbox/pics/none.jpg" --build web >/dev/null 2>"$sandbox/err"; rc=$?
[ "$rc" -eq 1 ] || fail "a missing picture exited $rc"
grep -qx "File Does Not Exist: File: $sandbox/pics/none.jpg does not exist." "$sandbox/err" || fail "box text: $(cat "$sandbox/err")"

# Bad usage: exit 2 with a usage line.
"$cli" make --build nowhere --picture x >/dev/null 2>"$sandbox/err"; rc=$?
[ "$rc" -eq 2 ] && grep -q "^usage: tessellix-cli make" "$sandbox/err" || fail "bad --build exited $rc"
"$cli" make --frobnicate >/dev/null 2>&1; [ $? -eq 2 ] || fail "an unknown flag is bad usage"
"$cli" make --picture x --overwrite maybe >/dev/null 2>&1; [ $? -eq 2 ] || fail "--overwrite maybe is bad usage"
"$cli" make --picture x --for macos >/dev/null 2>&1; [ $? -eq 2 ] || fail "--for macos is bad usage"
"$cli" make --build web >/dev/null 2>&1; [ $? -eq 2 ] || fail "no picture is bad usage"
"$cli" make --help | grep -q -- "--prescrambled" || fail "--help does not list the flags"
"$cli" make --help | grep -q -- "--applet-only" || fail "--help does not list --applet-only"
"$cli" make --help | grep -q -- "--no-mail-page" || fail "--help does not list --no-mail-page"
# A failed Windows build exits 1 with its message on stderr and no summary.
mkdir -p "$sandbox/win/Cat.exe"  # the save-to path names a folder
out=$("$cli" make --picture "$sandbox/pics/Cat.jpg" --build windows --save-to "$sandbox/win/Cat.exe" 2>"$sandbox/err"); rc=$?
[ "$rc" -eq 1 ] || fail "a save-to path naming a folder exited $rc"
[ -z "$out" ] || fail "a failed build printed a summary: $out"
grep -q "^Name Taken By A Folder: File: $sandbox/win/Cat.exe cannot be written: a folder of that name is there." \
  "$sandbox/err" || fail "error not on stderr: $(cat "$sandbox/err")"
# The Linux program has no extension: a folder named like the picture is in its way.
mkdir -p "$sandbox/lin/Cat"
out=$("$cli" make --picture "$sandbox/pics/Cat.jpg" --build windows --for linux --save-to "$sandbox/lin/" 2>"$sandbox/err"); rc=$?
[ "$rc" -eq 1 ] && [ -z "$out" ] || fail "a folder named like the Linux program exited $rc: $out"
grep -q "^Name Taken By A Folder: File: $sandbox/lin/Cat cannot be written" "$sandbox/err" || fail "$(cat "$sandbox/err")"
[ "$(ls "$sandbox/lin")" = "Cat" ] || fail "files were written beside the folder: $(ls "$sandbox/lin")"
# No folder to build the container in: a failure, named on stderr.
touch "$sandbox/not-a-folder"
XDG_CACHE_HOME="$sandbox/not-a-folder" "$cli" make --picture "$sandbox/pics/Cat.jpg" --build windows \
  --save-to "$sandbox/win/Dog.exe" >/dev/null 2>"$sandbox/err"; rc=$?
[ "$rc" -eq 1 ] || fail "an unusable cache folder exited $rc"
grep -q "^Puzzle Not Built: File: .* could not be written." "$sandbox/err" || fail "no failure box: $(cat "$sandbox/err")"
[ ! -e "$sandbox/win/Dog.exe" ] || fail "a program was made without its container"

# Two makes at once each carry their own picture: the container and the
# stub's scratch copy are private to each run.
for n in one two; do
  mkdir -p "$sandbox/$n"
  { cat "$picture_source"; printf 'PICTURE-%s' "$n"; } >"$sandbox/$n/Cat.jpg"
done
for trial in 1 2 3; do
  "$cli" make --picture "$sandbox/one/Cat.jpg" --build windows --overwrite yes >/dev/null 2>"$sandbox/one.err" & one=$!
  "$cli" make --picture "$sandbox/two/Cat.jpg" --build windows --overwrite yes >/dev/null 2>"$sandbox/two.err" & two=$!
  wait "$one" || fail "trial $trial: the first make failed: $(cat "$sandbox/one.err")"
  wait "$two" || fail "trial $trial: the second make failed: $(cat "$sandbox/two.err")"
  for n in one two; do
    other=$([ "$n" = one ] && echo two || echo one)
    unzip -p "$sandbox/$n/Cat.exe" puzzle.exe >"$sandbox/$n.puzzle" || fail "trial $trial: $n/Cat.exe does not unpack"
    grep -qa "PICTURE-$n" "$sandbox/$n.puzzle" || fail "trial $trial: $n/Cat.exe lacks its own picture"
    ! grep -qa "PICTURE-$other" "$sandbox/$n.puzzle" || fail "trial $trial: $n/Cat.exe carries the other picture"
  done
done
[ -z "$(ls -A "$sandbox/cache/tessellix")" ] || fail "runs left their folders: $(ls "$sandbox/cache/tessellix")"

# Counts: text that is not a whole number is bad usage; numbers are clamped
# as the window clamps them, huge ones to the maximum.
#   value            exit  columns in the page
counts="abc              2     -
(empty)          2     -
4x               2     -
1e3              2     -
-5               0     1
0                0     1
7                0     7
1000             0     50
99999999999999999999 0 50"
mkdir -p "$sandbox/counts"
while read -r value expected_rc expected_columns; do
  [ "$value" = "(empty)" ] && value=""
  "$cli" make --picture "$sandbox/pics/Cat.jpg" --build web --applet-only --no-mail-page --overwrite yes \
    --save-to "$sandbox/counts/Cat.html" --columns "$value" >/dev/null 2>"$sandbox/count.err"; rc=$?
  [ "$rc" -eq "$expected_rc" ] || fail "--columns '$value' exited $rc, not $expected_rc: $(cat "$sandbox/count.err")"
  if [ "$expected_rc" -eq 2 ]; then
    grep -q "^tessellix-cli make: --columns takes a whole number, 1 to 50" "$sandbox/count.err" \
      || fail "--columns '$value' gives no usage message: $(cat "$sandbox/count.err")"
  else
    grep -q "<param name=\"columns\" value=\"$expected_columns\">" "$sandbox/counts/Cat.html" \
      || fail "--columns '$value' did not make $expected_columns columns: $(grep columns "$sandbox/counts/Cat.html")"
  fi
done <<<"$counts"
"$cli" make --picture "$sandbox/pics/Cat.jpg" --rows 3.5 >/dev/null 2>"$sandbox/count.err"
[ $? -eq 2 ] && grep -q -- "--rows takes a whole number, 1 to 40" "$sandbox/count.err" || fail "--rows 3.5 is not bad usage"

# A metafile: browsers and the Linux puzzle program cannot show one, so a
# build that needs them is refused before anything is written; only a
# Windows build for Windows takes it.
mkdir -p "$sandbox/meta"
python3 - "$sandbox/meta" <<'PY'
import struct, sys
folder = sys.argv[1]
header = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1440, 720, 1440, 0)
checksum = 0
for at in range(0, 20, 2):
    checksum ^= struct.unpack_from("<H", header, at)[0]
records = struct.pack("<IH", 3, 0)  # end of metafile
wmf = header + struct.pack("<H", checksum) + struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + 6) // 2, 0, 3, 0) + records
open(folder + "/Cat.wmf", "wb").write(wmf)
end = struct.pack("<IIIII", 14, 20, 0, 16, 20)
total = 88 + len(end)
emf = struct.pack("<II4i4iIIIIHH3I4I", 1, 88, 0, 0, 99, 49, 0, 0, 2646, 1323, 0x464D4520, 0x10000, total, 2, 1, 0,
                  0, 0, 0, 1920, 1080, 508, 286) + end
open(folder + "/Cat.emf", "wb").write(emf)
PY
#   build    for      refused because it cannot be shown by
metafile_cases="web      windows  web browsers
web      linux    web browsers
both     windows  web browsers
both     linux    web browsers (the puzzle's web page) and the Linux puzzle program
windows  linux    the Linux puzzle program
windows  windows  -"
for picture in Cat.wmf Cat.emf; do
  while read -r build system why; do
    case_name="$picture --build $build --for $system"
    out_folder="$sandbox/meta/$build-$system/"
    mkdir -p "$out_folder"
    "$cli" make --picture "$sandbox/meta/$picture" --build "$build" --for "$system" --save-to "$out_folder" --overwrite yes \
      >/dev/null 2>"$sandbox/meta.err"; rc=$?
    if [ "$why" = "-" ]; then
      ! grep -q "^Picture Cannot Be Shown" "$sandbox/meta.err" || fail "$case_name was refused: $(cat "$sandbox/meta.err")"
      # The Windows puzzle program is there only in a build with the cross build.
      if [ -f "$(dirname "$cli")/runtime.dll" ]; then
        [ "$rc" -eq 0 ] && [ -f "$out_folder/Cat.exe" ] || fail "$case_name exited $rc: $(cat "$sandbox/meta.err")"
      fi
      continue
    fi
    [ "$rc" -eq 1 ] || fail "$case_name exited $rc"
    grep -q "^Picture Cannot Be Shown: File: $sandbox/meta/$picture is a WMF or EMF metafile, which $why" \
      "$sandbox/meta.err" || fail "$case_name: $(cat "$sandbox/meta.err")"
    [ -z "$(ls -A "$out_folder")" ] || fail "$case_name wrote $(ls "$out_folder")"
  done <<<"$metafile_cases"
done
echo PASS
