#!/usr/bin/env bash
# A folder the page cannot be written to: the box says why and where to
# choose another folder. Each case is the real failure: root's folder for
# another user, a read-only disk, a full disk. The disks are small tmpfs
# mounts in a mount namespace of the test's own, gone when it ends. Needs
# root (to mount and to be another user); skipped otherwise.
set -uo pipefail
cli="$1"; picture_source="$2"
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null || ! command -v setpriv >/dev/null; then
  echo "SKIP: needs root, mount namespaces and setpriv"; exit 77
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
sandbox=$(mktemp -d); trap 'rm -rf "$sandbox"' EXIT
chmod 755 "$sandbox"
mkdir -p "$sandbox/pics" "$sandbox/locked" "$sandbox/readonly" "$sandbox/full" "$sandbox/cache"
cp "$picture_source" "$sandbox/pics/Cat.jpg"
chmod 644 "$sandbox/pics/Cat.jpg"; chmod 555 "$sandbox/locked"; chown 65534:65534 "$sandbox/cache"
export XDG_CACHE_HOME="$sandbox/cache"
tail_text="  Options › Save To picks another folder."

# case: how the command is run | folder | the reason's sentence
while IFS='|' read -r how folder reason; do
  args=(make --picture "$sandbox/pics/Cat.jpg" --build web --save-to "$sandbox/$folder/")
  case "$how" in
    other-user) setpriv --reuid=65534 --regid=65534 --clear-groups "$cli" "${args[@]}" >/dev/null 2>"$sandbox/err" ;;
    readonly) unshare -m sh -c 'mount -t tmpfs -o ro,size=64k tmpfs "$1" && shift && exec "$@"' sh \
                "$sandbox/$folder" "$cli" "${args[@]}" >/dev/null 2>"$sandbox/err" ;;
    full) unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$1" && { head -c 1M /dev/zero >"$1/filler" 2>/dev/null; shift; exec "$@"; }' \
            sh "$sandbox/$folder" "$cli" "${args[@]}" >/dev/null 2>"$sandbox/err" ;;
  esac
  rc=$?
  [ "$rc" -eq 1 ] || fail "$how: exited $rc: $(cat "$sandbox/err")"
  expected="Page Not Written: File: $sandbox/$folder/Cat.html could not be written.  ${reason//@/$sandbox/$folder/}$tail_text"
  grep -qxF -- "$expected" "$sandbox/err" || fail "$how: the box says: $(cat "$sandbox/err")
expected: $expected"
  [ ! -e "$sandbox/$folder/Cat.html" ] || fail "$how: a page was written"
done <<'CASES'
other-user|locked|You have no permission to change the folder @ (it belongs to another user or to the system).
readonly|readonly|The folder @ is on a read-only disk.
full|full|The disk that holds the folder @ is full.
CASES
echo PASS
