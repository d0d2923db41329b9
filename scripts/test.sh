#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build with the window
# tests under Xvfb, then the unit tests again under AddressSanitizer and UBSan,
# then every fuzz harness for a short fixed time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" test
# Games that the players keep between runs go to a folder of this run, not
# to the user's own, and go with it.
XDG_DATA_HOME="$(mktemp -d)"
export XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME"' EXIT

# The options are given every time: scripts/run.sh builds the program alone
# in the same folder, and a folder keeps its options otherwise.
"$root/scripts/build.sh" "$root/build" -DTX_BUILD_TESTS=ON -DTX_BUILD_BENCH=ON -DTX_BUILD_WINDOWS=ON
# puzzle.js's JSDoc types, checked by the tsc that package-lock.json pins;
# nothing is built for shipping.
(cd "$root" && npm ci --no-audit --no-fund --silent && npm run --silent typecheck)
# Tests with a real window share one display, so they take turns.
(cd "$root/build" && ctest --output-on-failure -j 2 --timeout 300 -LE gui)
(cd "$root/build" && "$root/scripts/with_xvfb.sh" ctest --output-on-failure --timeout 300 -L gui)

# The Debian package, built, unpacked and checked (in CI also installed,
# used from PATH and removed again).
bash "$root/tests/packages/deb_package_test.sh" "$root/build"

# The Windows companions are cross-built and tested once, in the first tree.
"$root/scripts/build.sh" "$root/build-asan" -DTX_SANITIZE=ON -DTX_BUILD_BENCH=OFF -DTX_BUILD_WINDOWS=OFF
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j 2 --timeout 600 -L unit)
# The maker's window tests again in that tree, so that a freed or overrun
# buffer behind a window fails here too. FLTK keeps its fonts and windows
# to the end of the process, which a leak report would list. The players'
# window tests stay in the first tree, and so does Send To A Friend's, whose
# Both build needs the Windows companions that only the first tree builds.
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  "$root/scripts/with_xvfb.sh" ctest --output-on-failure --timeout 600 -L gui -R "^(gui|DialogWindows|FormWindows)\." \
  -E "send_failure")

# Each harness replays its regression inputs, then fuzzes for 15 seconds;
# those that find most per minute for a minute (their findings took 12
# seconds and 4.5 minutes).
"$root/scripts/fuzz.sh" --seconds 15 --seconds-for zip_update=60 --seconds-for picture_rows=60 \
  --seconds-for deflate_round_trip=60 --build "$root/build-fuzz"
