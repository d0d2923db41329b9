#!/usr/bin/env bash
# Creates the build tree's Wine prefix once (the Windows programs' tests all
# run in it), and starts a wineserver that stays up for a while so that each
# test's Wine programs start fast.
set -euo pipefail
prefix="$1"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  rm -rf "$prefix"
  xvfb-run -a wineboot -i >/dev/null 2>&1
  wineserver -w
fi
test -f "$prefix/system.reg"
# The folder that GetTempPathW reports in this prefix, for the tests to watch.
temp="$(ls -d "$prefix"/drive_c/users/*/Temp 2>/dev/null | head -n1)"
test -d "$temp"
echo "Wine prefix ready: $prefix (temporary folder $temp)"
