#!/usr/bin/env bash
# End to end from a shell: tessellix-cli makes Windows and Both puzzles
# (for Linux, so that they run here); running the made Cat.exe unpacks
# puzzle.exe, runs it and removes what it unpacked. A test-only player stands
# in for the Linux runtime.dll and lists its container's members.
set -uo pipefail
program_dir="$1"; lister="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
sandbox=$(mktemp -d); trap 'rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" TMPDIR="$sandbox/tmp"
mkdir -p "$TMPDIR" "$sandbox/pics" "$sandbox/both"

# A program folder of our own, with the test player as the template.
cp -a "$program_dir" "$sandbox/program"
cp "$lister" "$sandbox/program/linux/runtime.dll"
cli="$sandbox/program/tessellix-cli"
cp "$program_dir/example.jpg" "$sandbox/pics/Cat.jpg"

start=$(date +%s%N)
out=$("$cli" make --picture "$sandbox/pics/Cat.jpg" --build windows --for linux --no-mail-page 2>"$sandbox/err") \
  || fail "windows build: $(cat "$sandbox/err")"
echo "windows build: $(( ($(date +%s%N) - start) / 1000000 )) ms, Cat.exe $(stat -c %s "$sandbox/pics/Cat.exe") bytes"
[ "$(ls "$sandbox/pics" | tr '\n' ' ')" = "Cat.exe Cat.jpg " ] || fail "output folder: $(ls "$sandbox/pics")"
grep -q "^Puzzle has been created.  $sandbox/pics/Cat.exe is a stand-alone program" <<<"$out" || fail "summary: $out"
[ "$(grep -c '^$' <<<"$(tr -d '\r' <<<"$out")")" -eq 0 ] || fail "the Windows summary has a blank line"
[ -x "$sandbox/pics/Cat.exe" ] || fail "Cat.exe is not executable"
unzip -tq "$sandbox/pics/Cat.exe" >/dev/null || fail "unzip -t fails"
[ -z "$(ls "$TMPDIR")" ] || fail "left in the temporary folder: $(ls "$TMPDIR")"

# Run it: it unpacks puzzle.exe into a private folder and runs it there.
(cd "$sandbox" && TX_MEMBERS_OUT="$sandbox/members.txt" TX_PAGE_OUT="$sandbox/page.html" TX_SELF_OUT="$sandbox/self" ./pics/Cat.exe) \
  || fail "Cat.exe failed with $?"
# Members go by file name: no folder of the maker travels with the puzzle.
expected="Cat.html
Cat.jpg
puzzle.class
tx.exe
rozuri32.bin
puzinstruct.html
example.jpg"
[ "$(cat "$sandbox/members.txt")" = "$expected" ] || fail "members: $(cat "$sandbox/members.txt")"
grep -q '<param name="picture" value="Cat.jpg">' "$sandbox/page.html" || fail "the first member is not the page"
unzip -p "$sandbox/pics/Cat.exe" puzzle.exe | cmp -s - "$sandbox/self" || fail "the unpacked puzzle.exe differs from the archived one"
head -c "$(stat -c %s "$sandbox/program/linux/RozURI32.bin")" "$sandbox/pics/Cat.exe" | cmp -s - "$sandbox/program/linux/RozURI32.bin" \
  || fail "Cat.exe does not start with the Linux stub"
[ -z "$(ls "$TMPDIR")" ] || fail "the stub left its folder behind: $(ls "$TMPDIR")"
# The console program closes like the window: the intermediate program is gone.
[ -z "$(ls -A "$XDG_CACHE_HOME/tessellix")" ] || fail "the intermediate puzzle.exe was left behind"

# Both: page, picture copy, puzzle.class, the web player puzzle.js, the
# program and the one-file page for e-mail; two blank lines, and a third
# before the paragraph that names the one-file page.
out=$("$cli" make --picture "$sandbox/pics/Cat.jpg" --build both --for linux --save-to "$sandbox/both/Cat.html" 2>"$sandbox/err") \
  || fail "both build: $(cat "$sandbox/err")"
[ "$(ls "$sandbox/both" | tr '\n' ' ')" = "Cat.exe Cat.html Cat.jpg Cat.puzzle.html puzzle.class puzzle.js " ] \
  || fail "both folder: $(ls "$sandbox/both")"
[ "$(tr -d '\r' <<<"$out" | grep -c '^$')" -eq 3 ] || fail "the Both summary does not have three blank lines"
size=$(stat -c %s "$sandbox/both/Cat.puzzle.html")
grep -qF "To e-mail the puzzle, attach $sandbox/both/Cat.puzzle.html (" <<<"$out" || fail "summary: $out"
grep -qF "$sandbox" "$sandbox/both/Cat.puzzle.html" && fail "the one-file page names a folder of the maker"
echo "one-file page: $size bytes"

# A missing completion picture: no program, exit 1.
"$cli" make --picture "$sandbox/pics/Cat.jpg" --build windows --for linux --save-to "$sandbox/pics/Dog.exe" \
  --completion "$sandbox/none.jpg" >/dev/null 2>"$sandbox/err"
[ $? -eq 1 ] || fail "a missing member did not fail the build"
grep -q "^File Not Found: File: $sandbox/none.jpg, cannot be found.  Compilation Cancelled" "$sandbox/err" || fail "$(cat "$sandbox/err")"
[ ! -e "$sandbox/pics/Dog.exe" ] || fail "a program was made from an incomplete container"
echo PASS
