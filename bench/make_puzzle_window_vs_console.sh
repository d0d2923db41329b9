#!/usr/bin/env bash
# Make Puzzle in the window against `tessellix-cli make`, the same build in
# turns: one large photo-like JPEG (28 MP, drawn by ImageMagick), Build For
# "Both", 4 x 3 pieces, for the system whose puzzle program the window
# chooses by itself. Each run starts from a fresh folder holding only the
# picture, so nothing is overwritten and no question is asked.
#   window:  from the click on Make Puzzle (the pointer already on it) to
#            the summary box, as the program reports it through TX_UI_REPORT
#   console: the whole `tessellix-cli make` process, start-up included
# Prints a table and the medians. Runs under its own Xvfb.
# usage: bench/make_puzzle_window_vs_console.sh BUILD_DIR [ROUNDS]
# (BUILD_DIR holds program/tessellix, program/tessellix-cli and
# tests/gui/form_layout; it is never a timed unit test.)
set -euo pipefail
build="$(cd "${1:?usage: make_puzzle_window_vs_console.sh BUILD_DIR [ROUNDS]}" && pwd)"
rounds="${2:-5}"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DISPLAY:-}" ] || [ -z "${TX_BENCH_IN_XVFB:-}" ]; then
  TX_BENCH_IN_XVFB=1 exec "$here/../scripts/with_xvfb.sh" "$0" "$@"
fi
export TX_FORM_LAYOUT="$build/tests/gui/form_layout"
source "$here/../tests/gui/lib.sh"
program="$build/program/tessellix"
cli="$build/program/tessellix-cli"
work=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"

# The window makes the puzzle program for Windows when the program folder
# holds the Windows player, else for Linux; the console is told the same.
system=linux
[ -f "$build/program/runtime.dll" ] && system=windows

picture="$work/photo.jpg"
convert -size 1512x1134 -seed 7 plasma:fractal -resize 6048x4536! -quality 90 "$picture"
echo "picture: $(identify -format '%w x %h' "$picture"), $(($(stat -c %s "$picture") / 1024)) KB; Both, 4 x 3, for $system"

now_ns() { date +%s%N; }

# fresh_folder NAME: a folder holding only the picture, as Cat.jpg.
fresh_folder() {
  mkdir -p "$work/$1"
  cp "$picture" "$work/$1/Cat.jpg"
  echo "$work/$1"
}

window_run() {
  local folder="$1" report="$work/report-$2.txt" start end
  TX_UI_REPORT="$report" "$program" & pid=$!
  export TX_UI_REPORT="$report"
  local win
  win=$(wait_shown "Tessellix" 30) || fail "no main window"
  type_picture "$win" "$folder/Cat.jpg"
  local at
  at=$("$TX_FORM_LAYOUT" main | awk '$1 == "compilebutton" { print $2 + int($4 / 2), $3 + int($5 / 2) }')
  # shellcheck disable=SC2086
  xdotool mousemove --window "$win" $at
  start=$(now_ns)
  xdotool click 1
  # The summary is the second box captioned "Tessellix" (the first is the window's own report).
  until [ "$(grep -cxF Tessellix "$report" 2>/dev/null || true)" -ge 2 ]; do sleep 0.002; done
  end=$(now_ns)
  grep -qF "have been created" "$report" || { cat "$report" >&2; fail "the window's build did not end in its summary"; }
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; pid=""
  echo $(((end - start) / 1000000))
}

console_run() {
  local folder="$1" start end
  start=$(now_ns)
  "$cli" make --picture "$folder/Cat.jpg" --build both --columns 4 --rows 3 --for "$system" >/dev/null
  end=$(now_ns)
  echo $(((end - start) / 1000000))
}

windows=(); consoles=()
printf '%-6s %12s %12s %8s\n' round "window ms" "console ms" ratio
for round in $(seq 1 "$rounds"); do
  w=$(window_run "$(fresh_folder "w$round")" "$round")
  c=$(console_run "$(fresh_folder "c$round")")
  windows+=("$w"); consoles+=("$c")
  printf '%-6s %12s %12s %8s\n' "$round" "$w" "$c" "$(awk -v w="$w" -v c="$c" 'BEGIN { printf "%.2f", w / c }')"
  rm -rf "$work/w$round" "$work/c$round"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { printf '%s\n' "$@" | sort -n | head -n 1; }
mw=$(median "${windows[@]}"); mc=$(median "${consoles[@]}")
printf '%-6s %12s %12s %8s\n' median "$mw" "$mc" "$(awk -v w="$mw" -v c="$mc" 'BEGIN { printf "%.2f", w / c }')"
# The fastest run of each: the least disturbed by other work on the machine.
lw=$(least "${windows[@]}"); lc=$(least "${consoles[@]}")
printf '%-6s %12s %12s %8s\n' best "$lw" "$lc" "$(awk -v w="$lw" -v c="$lc" 'BEGIN { printf "%.2f", w / c }')"
