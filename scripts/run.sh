#!/usr/bin/env bash
# Sets up, builds and starts Tessellix.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: Tessellix needs a desktop; without one, use the console front end $root/build/program/tessellix-cli (try --help)."
  exit 1
fi
exec "$root/build/program/tessellix" "$@"
