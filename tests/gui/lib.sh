# Helpers for the real-window tests. They run under Xvfb (the test script
# runs ctest through scripts/with_xvfb.sh), drive the windows with xdotool
# and take screenshots with ImageMagick's import. Every test sets
# TX_UI_REPORT, through which the program says when a window is shown and
# which boxes it shows, and a test that reads the screen sets TX_UI_PAINTED,
# through which it says when a window has drawn: the tests wait on those,
# never on the clock.

fail() { echo "FAIL: $*" >&2; exit 1; }

# wait_window TITLE [SECONDS]: prints the id of the first visible window with that exact title.
wait_window() {
  local title="$1" limit="${2:-20}" id=""
  for _ in $(seq 1 $((limit * 10))); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# wait_gone PID [SECONDS]: true when the process has ended in time.
wait_gone() {
  local pid="$1" limit="${2:-10}"
  for _ in $(seq 1 $((limit * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# click_at WINDOW X Y: a left click at client coordinates of the window.
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# press WINDOW KEY...: gives the window the focus and sends the keys.
press() {
  local id="$1"; shift
  # Xvfb runs no window manager: focus the window directly, then type.
  xdotool windowfocus --sync "$id"
  xdotool key "$@"
}

# click_control WINDOW FORM CONTROL: a click at the centre of a control, where
# the form puts it (FORM: main, options-web or options-full).
click_control() {
  local at
  at=$("$TX_FORM_LAYOUT" "$2" | awk -v name="$3" '$1 == name { print $2 + int($4 / 2), $3 + int($5 / 2) }')
  [ -n "$at" ] || fail "the form $2 has no control $3"
  # shellcheck disable=SC2086
  click_at "$1" $at
}

# type_picture WINDOW PATH: types a path into the main window's picture box.
type_picture() {
  click_control "$1" main mainpicturebox
  xdotool type --delay 5 "$2"
}

# wait_until SECONDS CONDITION: true once the shell condition holds, polled
# every tenth of a second.
wait_until() {
  local limit="$1" condition="$2"
  for _ in $(seq 1 $((limit * 10))); do
    eval "$condition" && return 0
    sleep 0.1
  done
  return 1
}

# wait_report CAPTION [SECONDS]: true once the program has reported a box
# (or, with CAPTION "Window shown", a window) of that caption through
# TX_UI_REPORT.
wait_report() {
  wait_until "${2:-20}" "grep -qxF -- \"$1\" \"\$TX_UI_REPORT\" 2>/dev/null"
}

# wait_shown TITLE [SECONDS]: prints the id of the form window of that title
# once the program reports it shown and ready for input.
wait_shown() {
  wait_until "${2:-20}" "grep -A1 -xF 'Window shown' \"\$TX_UI_REPORT\" 2>/dev/null | grep -qxF -- \"$1\"" || return 1
  wait_window "$1" "${2:-20}"
}

# painted_since TITLE [CAPTION COUNT]: true when the program's painted
# report says the form window of that title has drawn (and the display has
# it), after its COUNTth report of CAPTION when one is named.
painted_since() {
  awk -v window="window $1" -v report="report ${2:-}" -v count="${3:-0}" \
    '$0 == report { seen++ } $0 == window && seen >= count { found = 1 } END { exit !found }' \
    "$TX_UI_PAINTED" 2>/dev/null
}

# wait_painted TITLE [SECONDS [CAPTION COUNT]]: waits for painted_since.
wait_painted() {
  local title="$1" seconds="${2:-20}" caption="${3:-}" count="${4:-0}"
  wait_until "$seconds" 'painted_since "$title" "$caption" "$count"'
}

# wait_box TITLE OWNER [SECONDS]: prints the id of a visible window with that
# exact title other than OWNER (a box that has the owner's caption).
wait_box() {
  local title="$1" owner="$2" limit="${3:-30}" id=""
  for _ in $(seq 1 $((limit * 10))); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | grep -v "^${owner}\$" | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
