#!/usr/bin/env bash
# tessellix-windows.zip, packed by our zip writer from the Windows program
# folder: its members are the Windows programs and the companion files they
# need, the archive tests good with Info-ZIP's unzip, and tx.exe in it is a
# 64-bit Windows program, the same file as in the program folder.
#   program_zip_test.sh ARCHIVE PROGRAM_DIR
set -uo pipefail
archive="$1"; program_dir="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$archive" ] || fail "no $archive"
unzip -tq "$archive" >/dev/null || fail "unzip -t fails on $archive"
expected="RozURI32.bin example.jpg puzinstruct.html puzzle.class puzzle.js runtime.dll tessellix-cli.exe tx.exe"
[ -f "$program_dir/tessellix.exe" ] && expected="$expected tessellix.exe"
listed=$(unzip -Z1 "$archive" | sort | tr '\n' ' ')
[ "$listed" = "$(tr ' ' '\n' <<<"$expected" | sort | tr '\n' ' ')" ] || fail "members: $listed"
for name in tx.exe tessellix-cli.exe runtime.dll; do
  unzip -p "$archive" "$name" | cmp -s - "$program_dir/$name" || fail "$name differs from the program folder's"
done
# "MZ", then at the offset in bytes 60..63 the PE signature and the x86-64 machine (0x8664).
tx="$(mktemp)"; trap 'rm -f "$tx"' EXIT
unzip -p "$archive" tx.exe >"$tx"
[ "$(head -c 2 "$tx")" = "MZ" ] || fail "tx.exe is not an MZ program"
pe=$(od -An -tu4 -j60 -N4 "$tx" | tr -d ' ')
[ "$(od -An -c -j"$pe" -N4 "$tx" | tr -d ' ')" = 'PE\0\0' ] || fail "tx.exe has no PE header"
[ "$(od -An -tx2 -j$((pe + 4)) -N2 "$tx" | tr -d ' ')" = "8664" ] || fail "tx.exe is not a 64-bit program"
echo "PASS: $listed"
