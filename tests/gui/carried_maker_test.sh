#!/usr/bin/env bash
# The maker that Linux puzzles carry (linux/tx.exe) must start on a friend's
# machine, where FLTK, the picture libraries and the C++ runtime may be
# missing: it may ask the system only for the X11 libraries, fontconfig and
# libc. Copied alone into a folder of its own, it opens its window.
set -euo pipefail
carried="$1"; shots="$2"
source "$(dirname "$0")/lib.sh"
sandbox=$(mktemp -d); pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$sandbox"' EXIT

# What it names itself: every one in the X11, fontconfig or libc family.
allowed='^(libX[a-z0-9]*|libxcb[a-z0-9-]*|libfontconfig|libc|libm|libdl|libpthread|librt|ld-linux-x86-64)\.so(\.[0-9]+)*$'
needed=$(readelf -d "$carried" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf found no NEEDED entries"
while read -r library; do
  grep -qE "$allowed" <<<"$library" || fail "tx.exe needs $library"
done <<<"$needed"
# What the loader brings in, those libraries' own included: all found, and
# none of the libraries that were linked in.
listed=$(ldd "$carried") || fail "ldd: $listed"
grep -q 'not found' <<<"$listed" && fail "unresolved: $listed"
grep -qE 'lib(fltk|jpeg|gif|stdc\+\+|gcc_s)[._]' <<<"$listed" && fail "a shared library that should be linked in: $listed"
echo "tx.exe $(stat -c %s "$carried") bytes, needs: $(tr '\n' ' ' <<<"$needed")"

mkdir -p "$sandbox/friend"
cp "$carried" "$sandbox/friend/tx.exe"
export XDG_CACHE_HOME="$sandbox/cache" TX_UI_REPORT="$sandbox/report.txt"
"$sandbox/friend/tx.exe" & pid=$!
win=$(wait_shown "Tessellix" 20) || fail "no window titled Tessellix"
press "$win" Escape
wait_gone "$pid" 10 || fail "the carried maker did not end after Escape"
wait "$pid" || fail "the carried maker ended with a failure status"
pid=""
echo PASS
