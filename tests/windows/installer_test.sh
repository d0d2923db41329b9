#!/usr/bin/env bash
# Tessellix-Setup.exe under Wine, as a user without administrator rights
# would run it: "/S" installs into %LOCALAPPDATA%\Programs\Tessellix with a
# Start-menu shortcut, the "Apps & features" key and "Open with" for the
# picture types; tessellix.exe starts from there and opens its window; the
# uninstaller "/S" removes the folder, the shortcut and the keys, and leaves
# the kept games. A folder of the user's given with "/D=" that holds files
# under the installed files' names is refused and left as it was; one with
# files of other names gets the program beside them, and they outlive the
# uninstall.   installer_test.sh INSTALLER   (WINEPREFIX and DISPLAY set)
set -euo pipefail
installer="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$installer" ] || fail "no $installer"
export WINEDEBUG=-all
# Wine would copy the Start-menu shortcut into this machine's own desktop
# menus (XDG), where it outlives the test; the shortcut in the prefix is
# the one the test checks.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"

local_appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local | head -n1)
roaming=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -n1)
folder="$local_appdata/Programs/Tessellix"
shortcut="$roaming/Microsoft/Windows/Start Menu/Programs/Tessellix.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessellix'
open_with_key='HKCU\Software\Classes\Applications\tessellix.exe\shell\open\command'
kept="$local_appdata/Tessellix/kept-by-the-user.txt"
theirs="$local_appdata/UsersOwnFolder"  # no blank: "/D=" takes no quotes
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$folder" "$shortcut" "$(dirname "$kept")" "$theirs"
  wine reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
cleanup

# reg_value KEY NAME: the value's data as "reg query" prints it, or nothing.
reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }

# Installed.
wine "$installer" /S
for f in tessellix.exe tessellix-cli.exe tx.exe runtime.dll RozURI32.bin puzzle.class puzzle.js puzinstruct.html \
         example.jpg Uninstall.exe; do
  [ -f "$folder/$f" ] || fail "$f was not installed"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
[ "$(reg_value "$uninstall_key" DisplayName)" = "Tessellix" ] || fail "no Apps & features entry"
[ -n "$(reg_value "$uninstall_key" DisplayVersion)" ] || fail "the entry has no version"
[[ "$(reg_value "$uninstall_key" DisplayIcon)" == *'tessellix.exe,0' ]] || fail "the entry has no icon"
size=$(reg_value "$uninstall_key" EstimatedSize)
[ -n "$size" ] && [ $((size)) -gt 100 ] || fail "the entry's size is '$size'"
[[ "$(reg_value "$open_with_key" '(Default)')" == *'tessellix.exe" "%1"' ]] ||
  [[ "$(wine reg query "$open_with_key" 2>/dev/null | tr -d '\r')" == *'tessellix.exe" "%1"'* ]] ||
  fail "no Open with command"
wine reg query 'HKCU\Software\Classes\.jpg\OpenWithList\tessellix.exe' >/dev/null 2>&1 || fail "JPEG files do not offer it"

# It starts from the install folder and opens its window; Escape ends it.
wine "$folder/tessellix.exe" & pid=$!
win=$(xdotool search --sync --onlyvisible --name '^Tessellix$' | head -n1)
[ -n "$win" ] || fail "no Tessellix window"
xdotool windowfocus --sync "$win" key Escape
wait "$pid" || fail "tessellix.exe ended with $?"
pid=""

# Uninstalled: it runs a copy of itself from the temporary folder and returns
# at once, so wait until the folder is gone.
mkdir -p "$(dirname "$kept")"; echo game >"$kept"
wine "$folder/Uninstall.exe" /S
for _ in $(seq 1 600); do [ -e "$folder" ] || break; sleep 0.1; done
[ ! -e "$folder" ] || fail "the install folder is still there: $(ls "$folder")"
[ ! -e "$shortcut" ] || fail "the shortcut is still there"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the Apps & features key is still there"
wine reg query 'HKCU\Software\Classes\Applications\tessellix.exe' >/dev/null 2>&1 && fail "the Open with key is still there"
[ -f "$kept" ] || fail "the kept games went too"

# A folder of the user's that holds an example.jpg and an Uninstall.exe of
# the user's own: refused, with nothing written (the installer replaced
# them and the uninstaller then deleted them).
mkdir -p "$theirs"
for f in example.jpg Uninstall.exe notes.txt; do echo "the user's $f" >"$theirs/$f"; done
before=$(cd "$theirs" && ls -A && cat ./*)
if wine "$installer" /S "/D=$(winepath -w "$theirs")"; then fail "installed over the user's files"; fi
[ "$(cd "$theirs" && ls -A && cat ./*)" = "$before" ] || fail "the refused install changed the user's folder: $(ls -A "$theirs")"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the refused install made an Apps & features entry"

# Only files of other names: the program goes beside them, and the
# uninstaller removes the program's files alone.
rm "$theirs/example.jpg" "$theirs/Uninstall.exe"
wine "$installer" /S "/D=$(winepath -w "$theirs")" || fail "the install beside the user's notes failed"
[ -f "$theirs/tessellix.exe" ] && [ -f "$theirs/Uninstall.exe" ] || fail "not installed beside the user's notes"
wine "$theirs/Uninstall.exe" /S
for _ in $(seq 1 600); do [ -e "$theirs/Uninstall.exe" ] || break; sleep 0.1; done
[ "$(ls -A "$theirs")" = "notes.txt" ] || fail "after the uninstall the user's folder holds: $(ls -A "$theirs")"
[ "$(cat "$theirs/notes.txt")" = "the user's notes.txt" ] || fail "the user's notes changed"
echo PASS
