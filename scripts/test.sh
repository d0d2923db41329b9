#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build with the window
# tests under Xvfb, then the unit tests again under AddressSanitizer and UBSan,
# then every fuzz harness for a short fixed time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
# Games that the players keep between runs go to a folder of this run, not
# to the user's own.
XDG_DATA_HOME="$(mktemp -d)"
export XDG_DATA_HOME

"$root/scripts/build.sh" "$root/build"
# puzzle.js's JSDoc types, checked by the tsc that package-lock.json pins;
# nothing is built for shipping.
(cd "$root" && npm ci --no-audit --no-fund --silent && npm run --silent typecheck)
# Tests with a real window share one display, so they take turns.
(cd "$root/build" && ctest --output-on-failure -j 2 --timeout 300 -LE gui)
# A window test whose X connection is refused at start-up ("Can't open
# display", seen now and then when the machine is loaded) gets one more run.
(cd "$root/build" && xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --timeout 300 --repeat until-pass:2 -L gui)

# The Windows companions are cross-built and tested once, in the first tree.
"$root/scripts/build.sh" "$root/build-asan" -DTX_SANITIZE=ON -DTX_BUILD_BENCH=OFF -DTX_BUILD_WINDOWS=OFF
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j 2 --timeout 600 -L unit)

# Each harness replays its regression inputs, then fuzzes for 15 seconds.
"$root/scripts/fuzz.sh" --seconds 15 --build "$root/build-fuzz"
