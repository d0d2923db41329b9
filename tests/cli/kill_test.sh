#!/usr/bin/env bash
# tessellix-cli make killed at several moments of a Linux puzzle build: an
# ending signal leaves nothing behind; what SIGKILL leaves (the run folder
# with its puzzle.exe, the hidden build folder beside the program) is gone
# after the next start. Prints what each kill left, before and after.
set -uo pipefail
cli="$1"; picture_source="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
sandbox=$(mktemp -d); trap 'rm -rf "$sandbox"' EXIT
export XDG_CACHE_HOME="$sandbox/cache" TMPDIR="$sandbox/tmp"
mkdir -p "$sandbox/out" "$TMPDIR" "$XDG_CACHE_HOME"
cp "$picture_source" "$sandbox/out/Cat.jpg"

# What a build leaves besides its outputs (Cat.jpg, the Linux program Cat, Cat.html, puzzle.class, ...).
leftovers() {
  ( cd "$sandbox" && find cache tmp out -mindepth 1 \( -path 'out/Cat' -o -path 'out/Cat.*' -o -path 'out/puzzle.class' \) -prune \
      -o ! -path cache/tessellix -print | sort )
}
make_puzzle() {
  exec "$cli" make --picture "$sandbox/out/Cat.jpg" --for linux --build windows --overwrite yes >/dev/null 2>&1
}

(make_puzzle) || fail "a plain build failed"
[ -z "$(leftovers)" ] || fail "a finished build left: $(leftovers)"

killed_any=0
for signal in KILL TERM INT HUP; do
  for delay in 0.02 0.08 0.15 0.3; do
    (make_puzzle) & pid=$!
    sleep "$delay"
    kill -s "$signal" "$pid" 2>/dev/null
    wait "$pid"; rc=$?
    before=$(leftovers)
    [ $rc -gt 128 ] && killed_any=1
    echo "SIG$signal after ${delay}s (exit $rc): left ${before:+$(wc -l <<<"$before") entries: $(tr '\n' ' ' <<<"$before")}${before:-nothing}"
    if [ "$signal" != KILL ] && [ -n "$before" ]; then fail "SIG$signal left: $before"; fi
    (make_puzzle) || fail "the build after SIG$signal failed"
    after=$(leftovers)
    echo "  after the next start: ${after:-nothing}"
    [ -z "$after" ] || fail "still there after the next start: $after"
  done
done
[ "$killed_any" -eq 1 ] || fail "no build was ever caught while running: the moments are too late"
echo "ok"
