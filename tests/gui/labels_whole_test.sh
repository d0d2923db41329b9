#!/usr/bin/env bash
# Every one-line label of the main window ("Step 1", "Columns", ...) shows
# its whole caption inside its box: on the screen it matches, pixel for
# pixel, the caption drawn whole in the same font (form_layout captions),
# when the window opens and again once a picture dialog that covered the
# labels has closed, cancelled and with a picture chosen.
set -euo pipefail
program="$1"; shots="$2"; picture="$3"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" XDG_CONFIG_HOME="$sandbox/config" HOME="$sandbox" \
       TX_UI_REPORT="$sandbox/report.txt" TX_UI_PAINTED="$sandbox/painted.txt"
mkdir -p "$sandbox/whole" "$sandbox/shown"
"$TX_FORM_LAYOUT" captions main "$sandbox/whole" || fail "no captions drawn"
"$TX_FORM_LAYOUT" main >"$sandbox/layout.txt"
[ "$(ls "$sandbox/whole" | wc -l)" -ge 10 ] || fail "too few labels drawn: $(ls "$sandbox/whole")"

# The labels' boxes, each as the whole caption shows in it, one under the
# other; a caption whose ink runs past its box is listed in overflowing.txt.
crops=()
for whole in "$sandbox"/whole/*.ppm; do
  name=$(basename "$whole" .ppm)
  read -r x y w h < <(awk -v n="$name" '$1 == n { print $2, $3, $4, $5 }' "$sandbox/layout.txt")
  ink_end=$(convert "$whole" -trim -format '%[fx:page.x + w]' info:)
  [ "$ink_end" -le "$w" ] || echo "$name needs $ink_end of $w pixels" >>"$sandbox/overflowing.txt"
  convert "$whole" -crop "${w}x${h}+0+0" +repage "$sandbox/shown/$name.png"
  crops+=("( mpr:window -crop ${w}x${h}+${x}+${y} +repage )")
  names+=("$name")
done
[ ! -s "$sandbox/overflowing.txt" ] || fail "captions wider than their boxes: $(cat "$sandbox/overflowing.txt")"
convert -background white "$sandbox"/shown/*.png -append "$sandbox/expected.png"

# labels_shown_whole: true when the labels' boxes on the screen show
# exactly the whole captions.
labels_shown_whole() {
  import -window "$win" "$sandbox/window.png"
  # shellcheck disable=SC2068
  convert "$sandbox/window.png" -write mpr:window +delete -background white ${crops[@]} -append "$sandbox/seen.png"
  [ "$(compare -metric AE "$sandbox/seen.png" "$sandbox/expected.png" null: 2>&1 || true)" = 0 ]
}

# keep_shots WHEN: keeps the window and the labels seen beside the
# expected ones for a look.
keep_shots() {
  mkdir -p "$shots"
  cp "$sandbox/window.png" "$shots/labels_$1.png"
  convert "$sandbox/seen.png" "$sandbox/expected.png" +append "$shots/labels_$1_seen_expected.png"
}

"$program" & pid=$!
win=$(wait_shown "Tessellix" 20) || fail "no main window"
wait_painted "Tessellix" 20 || fail "the main window never drew"
labels_shown_whole || { keep_shots start; fail "labels not whole at the start (see $shots)"; }

# dialog_closes_with KEYS...: opens the picture dialog, moves it over the
# labels (as a user may drag it), closes it with the keys, and checks that
# every label shows whole again once the window has drawn after it closed.
# The dialog is FLTK's own, which says nothing when it has drawn: whether it
# covers the labels is read off the screen until it does.
closed=0
dialog_closes_with() {
  local dialog at
  click_control "$win" main mainbrowse
  dialog=$(wait_box "Open" "$win" 10) || fail "no picture dialog"
  at=$(xdotool getwindowgeometry "$win" | awk '/Position/ { sub(/,/, " ", $2); print $2 }')
  # shellcheck disable=SC2086
  xdotool windowmove --sync "$dialog" $at || true
  wait_until 10 '! labels_shown_whole' || fail "the dialog never covered the labels"
  xdotool windowfocus --sync "$dialog"
  "$@"
  closed=$((closed + 1))
  wait_painted "Tessellix" 10 "File dialog closed" "$closed" || fail "the main window did not draw after '$*'"
  labels_shown_whole || { keep_shots after; fail "after '$*' labels not whole (see $shots)"; }
}
dialog_closes_with xdotool key Escape
type_and_return() { xdotool type --delay 5 "$1"; xdotool key Return; }
dialog_closes_with type_and_return "$picture"
grep -qxF "$picture" "$TX_UI_REPORT" || fail "the picture was not chosen"
press "$win" Escape
wait_gone "$pid" 10 || fail "the program did not end"
pid=""
echo PASS
