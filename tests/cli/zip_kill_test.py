#!/usr/bin/env python3
"""tessellix-cli zip killed during an update.

A catchable signal (SIGTERM, SIGINT, SIGHUP) that ends an update while it
builds the new archive leaves nothing behind: no private folder in the
temporary folder, no hidden copy beside the archive, and the archive as it
was. SIGKILL leaves its folder, marked as the update's; the next update
sweeps it, and leaves alone a kept result, the folder of a running update
and the user's files and folders that only look like the update's.

usage: zip_kill_test.py TESSELLIX_CLI
"""
import fcntl
import os
import signal
import subprocess
import sys
import tempfile
import time

CLI = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def wait_for(predicate, seconds=60):
    """Polls a state the update makes visible; False when it never shows."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.01)
    return False


def dead_pid():
    p = subprocess.Popen(["true"])
    p.wait()
    return p.pid


def main():
    root = tempfile.mkdtemp()
    tmp = os.path.join(root, "tmp")
    work = os.path.join(root, "work")
    os.makedirs(tmp)
    os.makedirs(work)
    env = dict(os.environ, TMPDIR=tmp)
    archive = os.path.join(work, "a.zip")
    small = os.path.join(root, "small.txt")
    open(small, "wb").write(b"small")
    subprocess.run([CLI, "zip", archive, small], env=env, check=True, capture_output=True)
    before = open(archive, "rb").read()
    # Large enough that deflating it at level 9 takes a while.
    big = os.path.join(root, "big.bin")
    open(big, "wb").write(os.urandom(48 << 20))

    def update_folders():
        return [n for n in os.listdir(tmp) if n.startswith("DUD")]

    def marked_update_folders():
        # A folder is made and then marked: a SIGKILL between the two would
        # leave an unmarked folder, which no sweep may take for the update's.
        return [n for n in update_folders() if os.path.exists(os.path.join(tmp, n, ".owner"))]

    for sig in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL]:
        p = subprocess.Popen([CLI, "zip", archive, big, "--level", "9"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not check(wait_for(marked_update_folders), f"{sig.name}: the update never started building"):
            p.kill()
            p.wait()
            continue
        p.send_signal(sig)
        code = p.wait()
        check(code == -sig, f"{sig.name}: ended with {code}, not by the signal")
        check(open(archive, "rb").read() == before, f"{sig.name}: the archive changed")
        beside = [n for n in os.listdir(work) if n != "a.zip"]
        if sig != signal.SIGKILL:
            check(update_folders() == [] and beside == [],
                  f"{sig.name}: left {update_folders()} in the temporary folder and {beside} beside the archive")

    # What SIGKILL left is swept by the next update. A kept result, the
    # folder of a running update (its mark held) and the user's look-alikes
    # (named with the id of an ended process, and old) stay.
    check(update_folders() != [], "SIGKILL left nothing to sweep")
    users_note = os.path.join(work, f".DUD{dead_pid()}-notes.txt")
    users_folder = os.path.join(tmp, f"DUD{dead_pid()}-keep")
    kept = os.path.join(tmp, "DUDkept-abcdef")
    running = os.path.join(tmp, "DUDrunning")
    for folder in [users_folder, kept, running]:
        os.makedirs(folder)
    for path in [users_note, os.path.join(users_folder, "notes.txt"), os.path.join(kept, "a.zip")]:
        open(path, "wb").write(b"the user's")
    for path in [users_note, users_folder]:
        os.utime(path, (time.time() - 3600, time.time() - 3600))
    mark = open(os.path.join(running, ".owner"), "w")
    fcntl.flock(mark, fcntl.LOCK_EX)
    r = subprocess.run([CLI, "zip", archive, small, "--action", "replace"], env=env, capture_output=True, text=True)
    check(r.returncode == 0, f"the next update failed: {r.stderr}")
    stay = [users_folder, kept, running]
    check(sorted(os.listdir(tmp)) == sorted(os.path.basename(f) for f in stay),
          f"after the sweep the temporary folder holds {os.listdir(tmp)}")
    check(sorted(os.listdir(work)) == sorted(["a.zip", os.path.basename(users_note)]),
          f"after the sweep the archive's folder holds {os.listdir(work)}")
    check(open(os.path.join(users_folder, "notes.txt"), "rb").read() == b"the user's", "the user's folder changed")
    mark.close()

    subprocess.run(["rm", "-rf", root])
    if failures:
        sys.exit(1)
    print("all kill cases passed")


main()
