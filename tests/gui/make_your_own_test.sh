#!/usr/bin/env bash
# "Make your own puzzle" from a Linux puzzle, as its receiver does it: the
# M key lays out the maker that the puzzle carries in the data folder and
# starts it; the maker's window opens, outlives the puzzle and the stub's
# clean-up, and makes a Linux puzzle of its own from the example picture
# that travelled with it.
set -euo pipefail
program_dir="$1"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
maker="$sandbox/data/tessellix/maker"
# The maker runs on its own, no child of this script: it is found by its program file.
maker_pid() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$maker/tx.exe" ] && echo "${p#/proc/}"
  done
  return 0
}
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  for p in $(maker_pid); do kill "$p" 2>/dev/null; done
  rm -rf "$sandbox"
}
trap cleanup EXIT
export XDG_DATA_HOME="$sandbox/data" XDG_CACHE_HOME="$sandbox/cache" TMPDIR="$sandbox/tmp"
export TX_UI_REPORT="$sandbox/ui.txt" TX_PLAYER_REPORT="$sandbox/player.txt"
mkdir -p "$TMPDIR" "$sandbox/pics"

cp "$program_dir/example.jpg" "$sandbox/pics/Cat.jpg"
"$program_dir/tessellix-cli" make --picture "$sandbox/pics/Cat.jpg" --build windows --for linux --no-mail-page \
  >/dev/null 2>"$sandbox/err" || fail "the puzzle was not made: $(cat "$sandbox/err")"

(cd "$sandbox" && exec ./pics/Cat) & pid=$!
wait_until 30 'grep -q "^painted [1-9]" "$TX_PLAYER_REPORT" 2>/dev/null' || fail "the puzzle did not show"
win=$(wait_window "Tessellix Puzzle - Click to Begin" 10) || fail "no puzzle window"
start=$(date +%s%N)
press "$win" m
wait_until 30 'grep -q "^maker laid out (9 files written) and started: $maker/tx.exe$" "$TX_PLAYER_REPORT"' \
  || fail "the maker was not laid out and started: $(grep '^maker' "$TX_PLAYER_REPORT")"
maker_win=$(wait_shown "Tessellix" 30) || fail "no maker window"
echo "M to the maker's window: $(( ($(date +%s%N) - start) / 1000000 )) ms"
maker_pid=$(maker_pid)
[ -n "$maker_pid" ] || fail "no process runs $maker/tx.exe"
[ "$(cat "$maker/maker.version")" = "$(sed -n 's/.*kVersion = "\(.*\)".*/\1/p' "$(dirname "$0")/../../src/formats/version.h")" ] \
  || fail "maker.version: $(cat "$maker/maker.version")"
cmp -s "$maker/linux/runtime.dll" "$program_dir/linux/runtime.dll" || fail "linux/runtime.dll is not the player"
cmp -s "$maker/tx.exe" "$program_dir/linux/tx.exe" || fail "tx.exe is not the carried maker"

# The puzzle ends; its stub removes its folder; the maker runs on.
press "$win" Escape
wait_gone "$pid" 10 || fail "the puzzle did not end"
pid=""
[ -z "$(ls "$TMPDIR")" ] || fail "the stub left: $(ls "$TMPDIR")"
kill -0 "$maker_pid" 2>/dev/null || fail "the maker ended with the puzzle"

# The maker makes a Linux puzzle from the example picture it came with: its
# folder holds only the Linux puzzle program, so that is what it makes
# without being told in the options.
cp "$maker/example.jpg" "$sandbox/pics/Dog.jpg"
type_picture "$maker_win" "$sandbox/pics/Dog.jpg"
click_control "$maker_win" main windowsbutton
click_control "$maker_win" main compilebutton
wait_until 30 'grep -q "^Puzzle has been created.  $sandbox/pics/Dog is" "$TX_UI_REPORT"' \
  || fail "no summary: $(cat "$TX_UI_REPORT")"
summary=$(wait_box "Tessellix" "$maker_win" 10) || fail "no summary box"
press "$summary" Return
[ -x "$sandbox/pics/Dog" ] || fail "the made puzzle is not there: $(ls "$sandbox/pics")"
unzip -p "$sandbox/pics/Dog" puzzle.exe >"$sandbox/dog.exe" || fail "the made puzzle holds no puzzle.exe"
cmp -s -n "$(stat -c %s "$maker/linux/runtime.dll")" "$sandbox/dog.exe" "$maker/linux/runtime.dll" \
  || fail "the made puzzle does not start with the laid-out player"
press "$maker_win" Escape
wait_gone "$maker_pid" 10 || fail "the maker did not end"
echo PASS
