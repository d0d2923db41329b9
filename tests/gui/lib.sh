# Helpers for the real-window tests. They run under Xvfb (the test script
# runs ctest through scripts/with_xvfb.sh), drive the windows with xdotool and take
# screenshots with ImageMagick's import.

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

# type_picture WINDOW PATH: types a path into the main window's picture box.
type_picture() {
  click_at "$1" 120 26
  xdotool type --delay 5 "$2"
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
