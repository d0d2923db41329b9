#!/usr/bin/env bash
# The picture dialog of the real window, driven by the keyboard:
# - a folder path typed into its file name box opens that folder, and a
#   name typed after it gives back exactly that folder's file;
# - the next run's dialog opens in that folder, remembered in the settings
#   file; with the file damaged, or naming a folder that is gone, it opens
#   in the current folder as on a first run.
set -euo pipefail
program="$1"; picture_source="$3"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" XDG_CONFIG_HOME="$sandbox/config" HOME="$sandbox/home" \
       TX_UI_REPORT="$sandbox/report.txt"
mkdir -p "$sandbox/home" "$sandbox/start" "$sandbox/A"
cp "$picture_source" "$sandbox/A/Cat.jpg"
settings="$XDG_CONFIG_HOME/tessellix/settings"
cd "$sandbox/start"

# The lines of the last report of a file dialog being shown (title, folder)
# or closed (the path given back).
last_shown() { grep -A2 -xF "File dialog shown" "$TX_UI_REPORT" | tail -n 2; }
last_closed() { grep -A1 -xF "File dialog closed" "$TX_UI_REPORT" | tail -n 1; }
reports_of() {
  local count
  count=$(grep -cxF "$1" "$TX_UI_REPORT" 2>/dev/null) || true
  echo "${count:-0}"
}

# browse: clicks Browse in a new run of the program (pid, main window win)
# and sets dialog to the picture dialog once it has reported itself shown.
browse() {
  local before
  before=$(reports_of "File dialog shown")
  "$program" & pid=$!
  win=$(wait_shown "Tessellix" 20) || fail "no main window"
  click_control "$win" main mainbrowse
  wait_until 10 '[ "$(reports_of "File dialog shown")" -gt "$before" ]' || fail "no file dialog reported"
  dialog=$(wait_box "Open" "$win" 10) || fail "no picture dialog on the screen"
}

# close_run: cancels the dialog with Escape, then quits the program.
close_run() {
  local before
  before=$(reports_of "File dialog closed")
  press "$dialog" Escape
  wait_until 10 '[ "$(reports_of "File dialog closed")" -gt "$before" ]' || fail "the dialog did not close"
  [ -z "$(last_closed)" ] || fail "a cancelled dialog gave back $(last_closed)"
  press "$win" Escape
  wait_gone "$pid" 10 || fail "the program did not end"
  pid=""
}

# First run: no settings yet, so the dialog opens in the current folder.
browse
[ "$(last_shown)" = "Open
$sandbox/start" ] || fail "first dialog: $(last_shown)"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 10 "$sandbox/A/"
xdotool key Return
xdotool type --delay 10 "Cat.jpg"
xdotool key Return
wait_until 10 '[ "$(reports_of "File dialog closed")" -ge 1 ]' || fail "the dialog did not close"
[ "$(last_closed)" = "$sandbox/A/Cat.jpg" ] || fail "typed $sandbox/A/ then Cat.jpg, got: $(last_closed)"
press "$win" Escape
wait_gone "$pid" 10 || fail "the program did not end"
pid=""
grep -qxF "picture-folder=$sandbox/A/" "$settings" || fail "the folder was not kept: $(cat "$settings" 2>&1)"
[ "$(ls "$(dirname "$settings")")" = settings ] || fail "stray files beside the settings: $(ls "$(dirname "$settings")")"

# A new run opens where the picture was chosen.
browse
[ "$(last_shown)" = "Open
$sandbox/A" ] || fail "after a restart: $(last_shown)"
close_run

# A damaged settings file, and one naming a folder that is gone, count as none.
for damaged in "$(printf 'picture-folder\0\377\nx')" "picture-folder=$sandbox/gone/"; do
  printf '%s' "$damaged" >"$settings"
  browse
  [ "$(last_shown)" = "Open
$sandbox/start" ] || fail "with settings '$damaged': $(last_shown)"
  close_run
done
echo PASS
