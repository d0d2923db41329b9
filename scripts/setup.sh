#!/usr/bin/env bash
# Installs the Debian packages of the sets named (all three when none is):
#
#   scripts/setup.sh [run] [windows] [test]
#
#   run      building the program and running it
#   windows  the Windows companions' cross build and the Windows installer
#   test     everything the tests need besides (Xvfb, Wine, browsers, the
#            outside readers and checkers)
#
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

run_packages=(
  build-essential cmake pkg-config
  libfltk1.3-dev libjpeg62-turbo-dev libgif-dev libpng-dev zlib1g-dev libx11-dev libasound2-dev libxcursor-dev libxinerama-dev
  # The Linux window's face: its labels are sized to DejaVu Sans Condensed.
  fonts-dejavu-extra
  # Opening pages, help and mail from the desktop.
  xdg-utils
)
windows_packages=(
  # The Windows companions: cross compiler and its zlib; the installer's compiler.
  g++-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-win32 mingw-w64-tools libz-mingw-w64-dev nsis
)
test_packages=(
  libgtest-dev googletest
  xvfb xauth xdotool x11-apps x11-utils openbox imagemagick time
  unzip python3
  # Outside readers of the zip tests (7-Zip, bsdtar), and libarchive as the
  # zip update fuzzer's oracle.
  p7zip-full libarchive-tools libarchive-dev
  clang-14 libclang-rt-14-dev
  # Wine, to test the Windows companions.
  wine wine64
  # for the deflate benchmark only: the references it measures against
  zip libdeflate-dev libisal-dev
  # The checks the Debian package is put through.
  lintian desktop-file-utils appstream man-db
  # The web player's tests: node's test runner and two headless browsers.
  nodejs chromium firefox-esr
  webkit2gtk-driver  # WebKit, the iPhone's engine, for the web tests: WebKitWebDriver drives MiniBrowser
)

sets=("$@")
((${#sets[@]})) || sets=(run windows test)
packages=()
need_npm=""
for set in "${sets[@]}"; do
  case "$set" in
    run) packages+=("${run_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    # The tests build everything, the Windows companions included.
    test) packages+=("${run_packages[@]}" "${windows_packages[@]}" "${test_packages[@]}"); need_npm=yes ;;
    *) echo "setup.sh: unknown set \"$set\" (run, windows or test)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm, for the pinned type checker of puzzle.js: part of some nodejs
# packages, a package of its own in Debian's.
[ -z "$need_npm" ] || command -v npm >/dev/null 2>&1 || missing+=(npm)
# A package named by two sets is asked for once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
