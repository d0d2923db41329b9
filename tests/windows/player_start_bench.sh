#!/usr/bin/env bash
# The two puzzle programs side by side on a 24-megapixel photograph at
# 50 x 40 pieces (figures, not a pass/fail test): the Linux puzzle, the
# Windows puzzle under Wine, and two references under Wine: an empty Win32
# window (what Wine itself costs before any puzzle work) and the same
# window opened after reading the photograph's top row through WIC (what
# the system's decoder costs: Wine's decodes the whole picture and holds
# it), three rounds in turns. For each: the first frame (from the start of
# the puzzle program to its first paint on the screen), when the player
# process started (the stub's unpacking, and under Wine Wine's own start),
# the player's own clock to its first frame and to its refined frame, and
# the peak memory (VmHWM) of the player's process.
#   player_start_bench.sh PROGRAM_DIR WINEPREFIX TEST_JPEG_TOOL EMPTY_WINDOW_EXE
set -euo pipefail
program_dir="$1"; prefix="$2"; test_jpeg="$3"; empty_window="$4"
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
  echo "the puzzle programs' start-up: not measured (no display)"
  exit 0
fi
sandbox=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  # The Wine server has taken this display's size: it must be gone before a
  # test on a display of another size starts Wine again.
  wineserver -k 2>/dev/null || true
  rm -rf "$sandbox"
}
trap cleanup EXIT
# The Linux programs unpack into the sandbox; Wine keeps its usual temporary
# folder, where its server for the prefix is found (a second server on the
# same prefix must not start).
export XDG_CACHE_HOME="$sandbox/cache" XDG_DATA_HOME="$sandbox/data"
export WINEPREFIX="$prefix" WINEDEBUG=-all
linux_temp="$sandbox/tmp"
mkdir -p "$linux_temp" "$sandbox/pics"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

"$test_jpeg" 6000 4000 24 85 "$sandbox/pics/Cat.jpg"
for system in windows linux; do
  TMPDIR="$linux_temp" "$program_dir/tessellix-cli" make --picture "$sandbox/pics/Cat.jpg" --build windows --for "$system" \
    --columns 50 --rows 40 --title "Bench Cat" --no-mail-page >/dev/null
done
echo "24 MP JPEG: $(stat -c %s "$sandbox/pics/Cat.jpg") bytes; Cat.exe $(stat -c %s "$sandbox/pics/Cat.exe") bytes," \
  "Cat (Linux) $(stat -c %s "$sandbox/pics/Cat") bytes"
kept_games="$(ls -d "$prefix"/drive_c/users/*/AppData/Local 2>/dev/null | head -n1)/Tessellix"

# The watch below forks nothing once the player is found (the clock, the
# report and the peak are read by the shell itself), so that it takes as
# little as it can from the programs it times on a machine of two cores.
now_ms() { local t=${EPOCHREALTIME/./}; ms=$(( t / 1000 )); }
exec {sleeper}<> <(:)
pause() { read -rt 0.01 -u "$sleeper" || true; }
# The process of this run whose command line names $1 (its environment
# holds this run's report file, $2), or nothing: other programs of the
# same name may run on the machine.
process_named() {
  local p
  for p in $(pgrep -f -- "$1"); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "TX_PLAYER_REPORT=$2" && { echo "$p"; return 0; }
  done
  return 0
}
# The peak memory of process $1 so far, in kB, into `peak` (kept when the
# process is gone).
read_peak() {
  local key value rest
  while read -r key value rest; do
    [ "$key" = VmHWM: ] && { peak=$value; return; }
  done 2>/dev/null <"/proc/$1/status" || true
}
# What the report says now, into `painted`, `own_first` and `refined`.
read_report() {
  local line
  painted=""
  [ -f "$1" ] || return 0
  while read -r line; do
    case $line in
      "painted "[1-9]*) painted=1 ;;
      "note shown after "*) own_first=${line#note shown after }; own_first=${own_first%%.*} ;;
      "note refined after "*) refined=${line#note refined after }; refined=${refined%%.*} ;;
    esac
  done 2>/dev/null <"$1" || true
}

# run NAME PROCESS_NAME WINDOW_NAME COMMAND...: one run; sets the globals
# first, begun, own_first, refined, peak (empty when not seen).
run() {
  local name="$1" process="$2" window="$3"
  shift 3
  local report="$sandbox/report.txt" start player="" painted
  rm -f "$report" "$report.new"
  rm -rf "$kept_games" "$XDG_DATA_HOME"  # a fresh game every run, none restored
  first=""; begun=""; own_first=""; refined=""; peak=0
  now_ms; start=$ms
  TX_PLAYER_REPORT="$report" "$@" </dev/null >"$sandbox/$name.out" 2>&1 &
  pid=$!
  while now_ms; [ $(( ms - start )) -lt 120000 ]; do
    if [ -z "$player" ]; then
      player=$(process_named "$process" "$report")
      [ -n "$player" ] && begun=$(( ms - start ))
    fi
    [ -n "$player" ] && read_peak "$player"
    read_report "$report"
    if [ -z "$first" ] && [ -n "$painted" ]; then
      now_ms; first=$(( ms - start ))
      case $name in empty | wic) break ;; esac
    fi
    if [ -n "$refined" ]; then
      read_peak "$player"
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    pause
  done
  [ -n "$player" ] && read_peak "$player"
  xdotool search --name "$window" key Escape >/dev/null 2>&1 || true
  wait "$pid" 2>/dev/null || true
  pid=""
  [ -n "$first" ] || { echo "$name: no first frame: $(cat "$sandbox/$name.out")" >&2; exit 1; }
}

# The Wine server stays up for the whole bench, so that every measured run
# finds Wine started, as on a desktop that runs a Windows program already;
# the first run of the empty window starts it, and says what that costs.
wineserver -p </dev/null >/dev/null 2>&1
run warmup empty_window '^Empty Window$' wine "$empty_window"
echo "empty window with Wine not yet started: first frame $first ms (not counted below)"

photo_for_wine=$(winepath -w "$sandbox/pics/Cat.jpg" 2>/dev/null)
declare -A firsts begins owns refines peaks
for round in 1 2 3; do
  for name in linux windows empty wic; do
    case $name in
      linux) run linux puzzle.exe '^Bench Cat$' env TMPDIR="$linux_temp" "$sandbox/pics/Cat" ;;
      windows) run windows puzzle.exe '^Bench Cat$' wine "$sandbox/pics/Cat.exe" ;;
      empty) run empty empty_window '^Empty Window$' wine "$empty_window" ;;
      wic) run wic empty_window '^Empty Window$' wine "$empty_window" "$photo_for_wine" ;;
    esac
    printf '%-8s round %d: first frame %5d ms (player process from %s ms, its own clock to the frame %s ms),' \
      "$name" "$round" "$first" "${begun:--}" "${own_first:--}"
    printf ' refined frame %s ms, peak %d MB\n' "${refined:--}" $((peak / 1024))
    firsts[$name]+="$first "; begins[$name]+="${begun:-0} "; owns[$name]+="${own_first:-0} "
    refines[$name]+="${refined:-0} "; peaks[$name]+="$peak "
  done
done

median() { printf '%s\n' $1 | sort -n | sed -n 2p; }
echo
echo "medians of three runs        Linux puzzle   Windows puzzle (Wine)   empty window (Wine)   WIC's top row + window (Wine)"
printf 'first frame                  %6d ms      %6d ms               %6d ms             %6d ms\n' \
  "$(median "${firsts[linux]}")" "$(median "${firsts[windows]}")" "$(median "${firsts[empty]}")" \
  "$(median "${firsts[wic]}")"
printf 'player process started       %6d ms      %6d ms               %6d ms             %6d ms\n' \
  "$(median "${begins[linux]}")" "$(median "${begins[windows]}")" "$(median "${begins[empty]}")" \
  "$(median "${begins[wic]}")"
printf "player's own clock to frame  %6d ms      %6d ms                    -                     -\n" \
  "$(median "${owns[linux]}")" "$(median "${owns[windows]}")"
printf "refined frame (own clock)    %6d ms      %6d ms                    -                     -\n" \
  "$(median "${refines[linux]}")" "$(median "${refines[windows]}")"
printf 'peak memory of the process   %6d MB      %6d MB               %6d MB             %6d MB\n' \
  $(( $(median "${peaks[linux]}") / 1024 )) $(( $(median "${peaks[windows]}") / 1024 )) \
  $(( $(median "${peaks[empty]}") / 1024 )) $(( $(median "${peaks[wic]}") / 1024 ))
linux_first=$(median "${firsts[linux]}"); windows_first=$(median "${firsts[windows]}")
empty_first=$(median "${firsts[empty]}")
wic_first=$(median "${firsts[wic]}")
awk -v w="$windows_first" -v l="$linux_first" -v e="$empty_first" -v d="$wic_first" 'BEGIN {
  printf "Windows first frame / Linux first frame: %.2f (goal 1.5 at most); the empty window alone / Linux: %.2f;", w / l, e / l
  printf " WIC'"'"'s top row and the window / Linux: %.2f\n", d / l
}'
echo "peak memory goals: 60 MB Linux, 80 MB Windows under Wine"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
