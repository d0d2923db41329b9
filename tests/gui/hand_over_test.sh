#!/usr/bin/env bash
# Help and Send To A Friend hand over to programs that stay open (a browser
# or a mail program that was not running yet keeps xdg-open or xdg-email in
# the foreground until the user quits it). The stand-ins here record what
# they were given and then stay, like that. After each hand-over the window
# must answer a click at once: Options opens its dialog while the stand-in
# still runs, and no failure box is shown.
# Cases: Help with the page beside the program (xdg-open), Send To A Friend
# with a named mail program (xdg-email, the one-file page attached), and
# Send To A Friend without one (xdg-open with a "mailto:" address).
set -euo pipefail
program="$1"; shots="$2"; picture_source="$3"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
stop_stand_ins() {
  local f
  for f in "$sandbox"/*.pid; do [ -e "$f" ] && kill "$(cat "$f")" 2>/dev/null; done
  return 0
}
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_stand_ins; rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" TX_UI_REPORT="$sandbox/boxes.txt"
mkdir -p "$sandbox/program" "$sandbox/bin" "$sandbox/pics"
cp "$program" "$sandbox/program/tessellix"
# The program's companions, so that a Both build can be made from this copy.
for f in "$(dirname "$program")"/*; do
  case "$(basename "$f")" in tessellix | puzinstruct.html) ;; *) ln -s "$f" "$sandbox/program/$(basename "$f")" ;; esac
done
echo "<html>help</html>" >"$sandbox/program/puzinstruct.html"
cp "$picture_source" "$sandbox/pics/Cat.jpg"

# stand_in NAME: records its arguments (one a line) in NAME.args, then stays
# running as the program it stands for would, until the test ends.
stand_in() {
  cat >"$sandbox/bin/$1" <<STUB
#!/bin/sh
printf '%s\n' "\$@" >"$sandbox/$1.args.part"
echo \$\$ >"$sandbox/$1.\$\$.pid"
mv "$sandbox/$1.args.part" "$sandbox/$1.args"
exec sleep 600
STUB
  chmod +x "$sandbox/bin/$1"
}
stand_in xdg-open
stand_in xdg-email
# The desktop's default mail program: the name in the file "mailer".
cat >"$sandbox/bin/xdg-mime" <<STUB
#!/bin/sh
cat "$sandbox/mailer" 2>/dev/null
STUB
chmod +x "$sandbox/bin/xdg-mime"
export PATH="$sandbox/bin:$PATH"

now_ms() { date +%s%3N; }

# answers_at_once WHAT TOOL: the stand-in TOOL runs; a click on Options opens
# its dialog while it still runs, and OK closes the dialog again.
answers_at_once() {
  local what="$1" tool="$2" before after shown dialog
  wait_until 20 "[ -s '$sandbox/$tool.args' ]" || fail "$what: $tool was not started"
  shown=$(grep -cxF "Tessellix Options" "$TX_UI_REPORT" || true)
  before=$(now_ms)
  click_control "$main" main optionbutton
  sent=$(now_ms)
  # Polled finely: from the click's sending to its report is the window's
  # answer time, give or take one poll.
  for _ in $(seq 1 2000); do
    [ "$(grep -cxF "Tessellix Options" "$TX_UI_REPORT" || true)" -gt "$shown" ] && break
    sleep 0.005
  done
  after=$(now_ms)
  [ "$(grep -cxF "Tessellix Options" "$TX_UI_REPORT" || true)" -gt "$shown" ] ||
    fail "$what: the window did not answer a click while $tool stayed open"
  echo "$what: the window answered a click $((after - sent)) ms after it was sent" \
    "($((sent - before)) ms to send it) while $tool stayed open"
  # A bound far above the answer time and far below the stand-in's life, so
  # that a loaded machine does not fail it while a waiting window always does.
  [ $((after - sent)) -lt 1000 ] || fail "$what: the window took $((after - sent)) ms to answer"
  for f in "$sandbox"/"$tool".*.pid; do
    kill -0 "$(cat "$f")" 2>/dev/null || fail "$what: $tool ended before the window answered"
  done
  grep -qxF "Send To A Friend" "$TX_UI_REPORT" && fail "$what: a failure box was shown"
  dialog=$(wait_window "Tessellix Options" 10) || fail "$what: no options dialog"
  click_control "$dialog" options-full okbutton
  wait_until 10 '[ -z "$(xdotool search --onlyvisible --name "^Tessellix Options\$" 2>/dev/null)" ]' ||
    fail "$what: the options dialog stayed"
}

cd "$sandbox/pics"
"$sandbox/program/tessellix" & pid=$!
main=$(wait_shown "Tessellix" 20) || fail "no window titled Tessellix"

click_control "$main" main helpbutton
answers_at_once "Help" xdg-open
[ "$(cat "$sandbox/xdg-open.args")" = "$sandbox/program/puzinstruct.html" ] ||
  fail "Help opened $(cat "$sandbox/xdg-open.args")"

type_picture "$main" "$sandbox/pics/Cat.jpg"
click_control "$main" main compilebutton   # Build For "Both" as at start
summary=$(wait_box "Tessellix" "$main" 60) || fail "no summary box"
press "$summary" Return
[ -f "$sandbox/pics/Cat.puzzle.html" ] || fail "the build made no one-file page"

echo "thunderbird.desktop" >"$sandbox/mailer"
click_control "$main" main tellbutton
answers_at_once "Send To A Friend with a mail program" xdg-email
grep -qxF "$sandbox/pics/Cat.puzzle.html" "$sandbox/xdg-email.args" || fail "xdg-email was not given the page"

: >"$sandbox/mailer"
rm "$sandbox/xdg-open.args"
click_control "$main" main tellbutton
answers_at_once "Send To A Friend without one" xdg-open
grep -q "^mailto:" "$sandbox/xdg-open.args" || fail "xdg-open was not given a mailto: address"

mkdir -p "$shots"
import -window root "$shots/hand_over.png" || true
press "$main" Escape
wait_gone "$pid" 10 || fail "the program did not end while the stand-ins stayed open"
pid=""
echo PASS
