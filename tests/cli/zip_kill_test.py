#!/usr/bin/env python3
"""tessellix-cli zip killed during an update.

A catchable signal (SIGTERM, SIGINT, SIGHUP) that ends an update while it
builds the new archive leaves nothing behind: no private folder in the
temporary folder, no hidden copy beside the archive, and the archive as it
was. SIGKILL leaves its files; the next update sweeps those whose process
has ended, and leaves alone a kept result and the files of a running one.

usage: zip_kill_test.py TESSELLIX_CLI
"""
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

    for sig in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL]:
        p = subprocess.Popen([CLI, "zip", archive, big, "--level", "9"], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not check(wait_for(update_folders), f"{sig.name}: the update never started building"):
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

    # What SIGKILL left is swept by the next update, with a copy beside the
    # archive from another ended process; a kept result and the files of a
    # running process stay.
    check(update_folders() != [], "SIGKILL left nothing to sweep")
    stale_beside = os.path.join(work, f".DUD{dead_pid()}-abcdefgh")
    open(stale_beside, "wb").write(b"half a copy")
    kept = os.path.join(tmp, "DUDkept-DUD1-abcdef")
    running = os.path.join(tmp, f"DUD{os.getpid()}-abcdef")
    running_beside = os.path.join(work, f".DUD{os.getpid()}-abcdefgh")
    for folder in [kept, running]:
        os.makedirs(folder)
    open(running_beside, "wb").write(b"in use")
    r = subprocess.run([CLI, "zip", archive, small, "--action", "replace"], env=env, capture_output=True, text=True)
    check(r.returncode == 0, f"the next update failed: {r.stderr}")
    check(sorted(os.listdir(tmp)) == sorted([os.path.basename(kept), os.path.basename(running)]),
          f"after the sweep the temporary folder holds {os.listdir(tmp)}")
    check(sorted(os.listdir(work)) == sorted(["a.zip", os.path.basename(running_beside)]),
          f"after the sweep the archive's folder holds {os.listdir(work)}")

    subprocess.run(["rm", "-rf", root])
    if failures:
        sys.exit(1)
    print("all kill cases passed")


main()
