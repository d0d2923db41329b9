#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the build tree,
# checked by lintian, unpacked into a folder of the test's own (dpkg-deb -x)
# and checked there: the files and links it holds, the desktop's own
# validators, and a puzzle made by the unpacked maker.
#
#   deb_package_test.sh BUILD_DIR
#
# Installing it with apt-get (which pulls its dependencies), using it from
# PATH and removing it without a trace touches the machine's own /usr and
# package database, so that part runs in CI only (CI=true), or when asked
# for with TX_PACKAGE_INSTALL=1. scripts/test.sh runs this as a stage of its
# own, not under ctest.
set -euo pipefail
build="$(cd "$1" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
install_too=""
if [ "${CI:-}" = true ] || [ "${TX_PACKAGE_INSTALL:-}" = 1 ]; then install_too=yes; fi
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

# The Windows companions are in the package when the tree built them.
windows_files=()
grep -q '^TX_BUILD_WINDOWS:BOOL=ON$' "$build/CMakeCache.txt" &&
  windows_files=(runtime.dll RozURI32.bin rozuri32.bin tx.exe tessellix-cli.exe)

# check_tree ROOT: the package's files as they lie under ROOT ("" for the
# machine itself once installed).
check_tree() {
  local root="$1" lib="$1/usr/lib/tessellix" f
  # The programs on PATH are links into the program folder, so that each
  # finds its companions beside its own real path.
  for f in tessellix tessellix-cli; do
    [ -L "$root/usr/bin/$f" ] || fail "/usr/bin/$f is not a link"
    [ "$(readlink "$root/usr/bin/$f")" = "../lib/tessellix/$f" ] ||
      fail "/usr/bin/$f leads to $(readlink "$root/usr/bin/$f"), not the program folder"
    [ -x "$root/usr/bin/$f" ] || fail "/usr/bin/$f leads nowhere"
  done
  # Every companion in the program folder; the stub under both of its names.
  for f in tessellix tessellix-cli puzzle.class puzzle.js puzinstruct.html example.jpg \
           linux/runtime.dll linux/RozURI32.bin linux/rozuri32.bin linux/tx.exe "${windows_files[@]}"; do
    [ -e "$lib/$f" ] || fail "/usr/lib/tessellix/$f is missing"
  done
  for f in linux/rozuri32.bin ${windows_files:+rozuri32.bin}; do
    [ "$(readlink "$lib/$f")" = RozURI32.bin ] || fail "/usr/lib/tessellix/$f does not lead to RozURI32.bin"
  done

  # A puzzle made by the packaged maker, both kinds, from the example picture.
  local made="$work/made${root:+-unpacked}"
  mkdir -p "$made/linux"
  cp "$lib/example.jpg" "$made/Cat.jpg"
  if ((${#windows_files[@]})); then
    (cd "$made" && "$root/usr/bin/tessellix-cli" make --picture "$made/Cat.jpg" --build both >"$made/summary.txt") ||
      fail "tessellix-cli make failed: $(cat "$made/summary.txt")"
    for f in Cat.html Cat.exe puzzle.class; do
      [ -s "$made/$f" ] || fail "the packaged maker did not write $f"
    done
    [ "$(head -c 2 "$made/Cat.exe")" = "MZ" ] || fail "Cat.exe is not a Windows program"
    unzip -tq "$made/Cat.exe" >/dev/null 2>&1 || fail "Cat.exe's archive does not test good"
  fi
  (cd "$made" && "$root/usr/bin/tessellix-cli" make --picture "$made/Cat.jpg" --build windows --for linux \
     --save-to "$made/linux/Cat.html" >/dev/null) || fail "tessellix-cli make --for linux failed"
  ls "$made/linux" | grep -q '^Cat' || fail "no Linux puzzle program was written"

  # The desktop's checks.
  local desktop="$root/usr/share/applications/org.tessellix.Tessellix.desktop"
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.tessellix.Tessellix.metainfo.xml" ||
    fail "appstreamcli validate"
  grep -q '^MimeType=.*image/jpeg' "$desktop" || fail "no picture types"
  for f in tessellix tessellix-cli; do
    man -l "$root/usr/share/man/man1/$f.1.gz" >/dev/null 2>&1 || fail "the manual page of $f does not format"
  done
  local size
  for size in 16 32 48 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/tessellix.png" ] || fail "no ${size} px icon"
  done
}

# Unpacked into a folder of ours: nothing on the machine changes.
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root"
echo "unpacked package: PASS"

if [ -z "$install_too" ]; then
  echo "install and removal left out (they run with CI=true or TX_PACKAGE_INSTALL=1)"
  echo PASS
  exit 0
fi

cp "$deb" "$work/"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$work/$(basename "$deb")" >/dev/null
installed=yes
dpkg -L tessellix >"$work/files.txt"
[ "$(command -v tessellix-cli)" = /usr/bin/tessellix-cli ] || fail "tessellix-cli is not on PATH"
[ "$(command -v tessellix)" = /usr/bin/tessellix ] || fail "tessellix is not on PATH"
check_tree ""
man -w tessellix-cli >/dev/null || fail "man -w tessellix-cli finds no page"
man -w tessellix >/dev/null || fail "man -w tessellix finds no page"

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
