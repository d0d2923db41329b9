#!/usr/bin/env bash
# Size report of the Windows puzzle (figures, not a pass/fail test): the
# Windows stub, the Windows player and a Windows Cat.exe minus its picture,
# each beside its goal and the Linux counterpart, then the start-up time of
# Cat.exe under Wine (from its start to the player's window on the screen),
# median of three runs.
#   size_report.sh PROGRAM_DIR WINEPREFIX
set -euo pipefail
program_dir="$1"; prefix="$2"
sandbox=$(mktemp -d); trap 'rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" TMPDIR="$sandbox/tmp"
mkdir -p "$TMPDIR" "$sandbox/pics"
cp "$program_dir/example.jpg" "$sandbox/pics/Cat.jpg"
"$program_dir/tessellix-cli" make --picture "$sandbox/pics/Cat.jpg" --build windows --title "Size Report" >/dev/null
size() { stat -L -c %s "$1"; }
cat_exe=$(size "$sandbox/pics/Cat.exe"); picture=$(size "$sandbox/pics/Cat.jpg")
row() { printf '%-34s %9d bytes  (goal %9d, Linux counterpart %s)\n' "$1" "$2" "$3" "$4"; }
echo "Windows puzzle sizes:"
row "stub RozURI32.bin" "$(size "$program_dir/RozURI32.bin")" $((150 * 1024)) "$(size "$program_dir/linux/RozURI32.bin")"
row "player runtime.dll" "$(size "$program_dir/runtime.dll")" $((600 * 1024)) "$(size "$program_dir/linux/runtime.dll")"
row "Cat.exe minus its picture" $((cat_exe - picture)) $((1200 * 1024)) "-"
echo "(Cat.exe $cat_exe bytes with a $picture-byte picture; tx.exe inside is the Windows maker, $(size "$program_dir/tx.exe") bytes)"

# Start-up under Wine, when there is a display to show the window on.
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
  echo "start-up under Wine: not measured (no display)"
  exit 0
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all
times=()
for run in 1 2 3; do
  start=$(date +%s%N)
  wine "$sandbox/pics/Cat.exe" &
  pid=$!
  until xdotool search --onlyvisible --name '^Size Report$' >/dev/null 2>&1; do
    sleep 0.02
    kill -0 "$pid" 2>/dev/null || { echo "Cat.exe ended before its window showed" >&2; exit 1; }
  done
  times+=($(( ($(date +%s%N) - start) / 1000000 )))
  xdotool search --onlyvisible --name '^Size Report$' key Escape 2>/dev/null
  wait "$pid" || true
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start-up under Wine, Cat.exe to its window shown: median ${sorted[1]} ms (runs: ${times[*]} ms)"
