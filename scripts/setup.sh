#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libfltk1.3-dev libjpeg62-turbo-dev libgif-dev libpng-dev zlib1g-dev libx11-dev libasound2-dev libxcursor-dev libxinerama-dev
  libgtest-dev googletest
  xvfb xauth xdotool x11-apps x11-utils openbox imagemagick time
  # The Linux window's face: its labels are sized to DejaVu Sans Condensed.
  fonts-dejavu-extra
  unzip python3 xdg-utils
  # Outside readers of the zip tests (7-Zip, bsdtar), and libarchive as the
  # zip update fuzzer's oracle.
  p7zip-full libarchive-tools libarchive-dev
  clang-14 libclang-rt-14-dev
  # The Windows companions: cross compiler, its zlib, and Wine to test them.
  g++-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-win32 mingw-w64-tools libz-mingw-w64-dev wine wine64
  # for the deflate benchmark only: the references it measures against
  zip libdeflate-dev libisal-dev
  # The packages: the Windows installer's compiler, and the checks the Debian
  # package is put through.
  nsis lintian desktop-file-utils appstream man-db
  # The web player's tests: node's test runner and two headless browsers.
  nodejs chromium firefox-esr
  webkit2gtk-driver  # WebKit, the iPhone's engine, for the web tests: WebKitWebDriver drives MiniBrowser
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# npm, for the pinned type checker of puzzle.js: part of some nodejs
# packages, a package of its own in Debian's.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
