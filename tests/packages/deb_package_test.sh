#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the build tree,
# checked by lintian, installed with apt-get (which pulls its dependencies),
# used from PATH, validated by the desktop's own tools, then removed without
# a trace.   deb_package_test.sh BUILD_DIR
#
# It installs into the machine's own /usr, so scripts/test.sh runs it as a
# stage of its own, not under ctest.
set -euo pipefail
build="$(cd "$1" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

cmake --build "$build" --target package >/dev/null
deb=$(ls "$build"/tessellix_*_amd64.deb | head -n1)
[ -f "$deb" ] || fail "no package was built"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

work=$(mktemp -d)
installed=""
cleanup() {
  [ -n "$installed" ] && $sudo apt-get remove -y -qq tessellix >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Errors fail the test; warnings and notes are shown for the record.
# lintian leaves a database file in its temporary folder at every run, so
# that folder is one of ours.
mkdir "$work/lintian"
lintian_out=$(TMPDIR="$work/lintian" lintian --tag-display-limit 0 "$deb" 2>&1 || true)
echo "$lintian_out"
grep -q '^E:' <<<"$lintian_out" && fail "lintian reports errors"

cp "$deb" "$work/"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$work/$(basename "$deb")" >/dev/null
installed=yes
dpkg -L tessellix >"$work/files.txt"

# On PATH, with every companion in the program folder.
[ "$(command -v tessellix-cli)" = /usr/bin/tessellix-cli ] || fail "tessellix-cli is not on PATH"
[ "$(command -v tessellix)" = /usr/bin/tessellix ] || fail "tessellix is not on PATH"
for f in tessellix tessellix-cli puzzle.class puzzle.js puzinstruct.html example.jpg runtime.dll RozURI32.bin \
         tx.exe tessellix-cli.exe linux/runtime.dll linux/RozURI32.bin linux/rozuri32.bin linux/tx.exe; do
  [ -e "/usr/lib/tessellix/$f" ] || fail "/usr/lib/tessellix/$f is missing"
done

# A puzzle made from PATH, both kinds, from the example picture.
cp /usr/lib/tessellix/example.jpg "$work/Cat.jpg"
(cd "$work" && tessellix-cli make --picture "$work/Cat.jpg" --build both >"$work/summary.txt") ||
  fail "tessellix-cli make failed: $(cat "$work/summary.txt")"
for f in Cat.html Cat.exe puzzle.class; do
  [ -s "$work/$f" ] || fail "the installed maker did not write $f"
done
[ "$(head -c 2 "$work/Cat.exe")" = "MZ" ] || fail "Cat.exe is not a Windows program"
unzip -tq "$work/Cat.exe" >/dev/null 2>&1 || fail "Cat.exe's archive does not test good"
mkdir -p "$work/linux"
(cd "$work" && tessellix-cli make --picture "$work/Cat.jpg" --build windows --for linux --save-to "$work/linux/Cat.html" \
   >/dev/null) || fail "tessellix-cli make --for linux failed"
ls "$work/linux" | grep -q '^Cat' || fail "no Linux puzzle program was written"

# The desktop's checks.
desktop-file-validate /usr/share/applications/org.tessellix.Tessellix.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/org.tessellix.Tessellix.metainfo.xml || fail "appstreamcli validate"
man -w tessellix-cli >/dev/null || fail "man -w tessellix-cli finds no page"
man -w tessellix >/dev/null || fail "man -w tessellix finds no page"
for size in 16 32 48 256; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/tessellix.png" ] || fail "no ${size} px icon"
done
grep -q '^MimeType=.*image/jpeg' /usr/share/applications/org.tessellix.Tessellix.desktop || fail "no picture types"

# Removed, nothing of it is left (folders other packages share may stay).
$sudo apt-get remove -y -qq tessellix >/dev/null
installed=""
left=""
while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  [ -d "$path" ] && [ ! -L "$path" ] && [ -n "$(ls -A "$path")" ] && continue
  [ -d "$path" ] && [ ! -L "$path" ] && [[ "$path" != */tessellix* ]] && continue
  left="$left $path"
done <"$work/files.txt"
[ -z "$left" ] || fail "left after removal:$left"
echo PASS
