#!/usr/bin/env bash
# Sets up, builds and starts Tessellix: scripts/run.sh [PICTURE]
#
# Only what building and running the program needs is installed, and only
# the program is built, with the files it looks up beside itself: no tests,
# no benchmarks. The Windows companions (the Windows puzzle program, stub
# and maker, and the installer) are one variable away:
#
#   TX_BUILD_WINDOWS=ON scripts/run.sh
#
# Without them, Tessellix makes Linux puzzle programs (its options start on
# Linux when the program folder holds only the Linux player).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
windows="${TX_BUILD_WINDOWS:-OFF}"
case "$windows" in
  ON|on|1|yes) windows=ON; "$root/scripts/setup.sh" run windows ;;
  *) windows=OFF; "$root/scripts/setup.sh" run ;;
esac
# The options are given every time: a build folder that scripts/test.sh
# configured keeps its options in its cache otherwise.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTX_BUILD_TESTS=OFF -DTX_BUILD_BENCH=OFF -DTX_BUILD_WINDOWS="$windows" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target tessellix_program
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: Tessellix needs a desktop; without one, use the console front end $root/build/program/tessellix-cli (try --help)."
  [ "$windows" = ON ] || echo "This build has no Windows companions: make puzzle programs with --for linux."
  exit 1
fi
exec "$root/build/program/tessellix" "$@"
