#!/usr/bin/env bash
# Under a window manager (openbox) the main window's frame offers no
# maximise and no resizing: the window asks for a fixed dialog frame through
# the Motif hints (functions: move and close only), which window managers
# read beside the fixed size hints. (Openbox keeps its minimise and
# fullscreen actions whatever a window asks.) The "Columns" label
# ends at its design width, leaving the gap before the Rows spin box clear.
# Runs on a display of its own, so that its window manager meets no other test.
set -euo pipefail
if [ -z "${TX_OWN_DISPLAY:-}" ]; then
  TX_OWN_DISPLAY=1 exec "$(dirname "$0")/../../scripts/with_xvfb.sh" bash "$0" "$@"
fi
program="$1"; shots="$2"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""; wm=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$wm" ] && kill "$wm" 2>/dev/null; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" XDG_CONFIG_HOME="$sandbox/config" TX_UI_REPORT="$sandbox/report.txt" \
       TX_UI_PAINTED="$sandbox/painted.txt"

openbox --sm-disable >"$sandbox/openbox.log" 2>&1 & wm=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox did not start"

"$program" & pid=$!
win=$(wait_shown "Tessellix" 20) || fail "no main window; reported: $(cat "$TX_UI_REPORT" 2>/dev/null); windows: $(xdotool search --name . getwindowname %@ 2>/dev/null | tr '\n' ',')"
# Openbox has framed the window once it lists the actions it allows.
wait_until 10 'xprop -id "$win" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -q _NET_WM_ACTION_CLOSE' \
  || fail "openbox does not manage the window"
hints=$(xprop -id "$win" _MOTIF_WM_HINTS)
echo "$hints"
# flags, functions, decorations: functions and decorations given; move (4)
# and close (32) only; border (2), title (8) and menu (16) only.
grep -q "= 0x3, 0x24, 0x1a," <<<"$hints" || fail "the window asks for no fixed dialog frame"
actions=$(xprop -id "$win" _NET_WM_ALLOWED_ACTIONS)
echo "$actions"
grep -q "_NET_WM_ACTION_CLOSE" <<<"$actions" || fail "openbox does not manage the window"
grep -q "_NET_WM_ACTION_MOVE" <<<"$actions" || fail "the window cannot be moved"
for action in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
  if grep -q "_NET_WM_ACTION_$action" <<<"$actions"; then fail "the frame offers $action"; fi
done

# The gap between the end of "Columns" and the Rows spin box holds
# background only (both places from the form), once the window has drawn.
wait_painted "Tessellix" 20 || fail "the main window never drew"
mkdir -p "$shots"
import -window "$win" "$shots/fixed_frame_main.png"
read -r _ label_left label_top label_width label_height < <("$TX_FORM_LAYOUT" main | grep '^Label4 ')
read -r _ rows_left _ < <("$TX_FORM_LAYOUT" main | grep '^rows ')
gap="$((rows_left - label_left - label_width))x${label_height}+$((label_left + label_width))+${label_top}"
colours=$(convert "$shots/fixed_frame_main.png" -crop "$gap" +repage -unique-colors txt:- | grep -c '^[0-9]')
[ "$colours" -eq 1 ] || fail "the Columns label runs past its width ($colours colours in the gap)"

press "$win" Escape
wait_gone "$pid" 10 || fail "the program did not end"
pid=""
echo PASS
