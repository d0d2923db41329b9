#!/usr/bin/env python3
"""tessellix-cli zip updating archives that other programs wrote.

Each case builds an archive with Python's zipfile or Info-ZIP's zip (zip64
end records, zip64 extra fields, 24-byte zip64 data descriptors, Unix
extra fields, an archive comment), updates it with one new file, and then
checks the result with four readers that share no code with ours:
Info-ZIP "unzip -t", Python's zipfile, 7-Zip "7z t", and bsdtar, which
reads it once as a file and once as a stream. Every member must come back
with its data; carried members keep their local bytes and central extra
fields as they were. Archives that cannot be carried whole are refused
and left as they are.

usage: zip_outside_archives_test.py TESSELLIX_CLI
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

CLI = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)
    return condition


class Unseekable(io.RawIOBase):
    """A write-only file without seek or tell: zipfile then writes data
    descriptors after each member, as it does into a pipe."""

    def __init__(self, path):
        self.f = open(path, "wb")

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)

    def close(self):
        self.f.close()
        super().close()


def members_of(path):
    with zipfile.ZipFile(path) as z:
        return {i.filename: (z.read(i), i.extra) for i in z.infolist()}, z.comment


def local_spans(path):
    """Each member's bytes from its local header to the next record."""
    data = open(path, "rb").read()
    with zipfile.ZipFile(path) as z:
        infos = sorted(z.infolist(), key=lambda i: i.header_offset)
        ends = [i.header_offset for i in infos[1:]] + [z.start_dir]
        return {i.filename: data[i.header_offset:end] for i, end in zip(infos, ends)}


def outside_readers(path, expected):
    """Checks that all four readers find exactly `expected` (name -> bytes);
    returns what zipfile read (name -> (bytes, central extra)) and the
    archive comment."""
    read, comment = {}, None
    r = subprocess.run(["unzip", "-tqq", path], capture_output=True, text=True)
    check(r.returncode == 0, f"unzip -t {path}: {r.stdout}{r.stderr}")
    try:
        # zipfile checks each member's CRC as it reads it.
        read, comment = members_of(path)
        got = {name: data for name, (data, _) in read.items()}
        check(got == expected, f"zipfile members of {path}: {len(got)} read, {len(expected)} expected")
    except zipfile.BadZipFile as e:
        check(False, f"zipfile {path}: {e}")
    r = subprocess.run(["7z", "t", path], capture_output=True, text=True)
    check(r.returncode == 0 and "Everything is Ok" in r.stdout and "Warning" not in r.stdout,
                f"7z t {path}: {r.stdout[-400:]}")
    names = sorted(expected)
    r = subprocess.run(["bsdtar", "-tf", path], capture_output=True, text=True)
    check(r.returncode == 0 and sorted(r.stdout.splitlines()) == names, f"bsdtar -tf {path}: {r.stderr}")
    # As a stream bsdtar knows the members only by their local headers and
    # data descriptors; it extracts them in archive order.
    with open(path, "rb") as f:
        r = subprocess.run(["bsdtar", "-xOf", "-"], stdin=f, capture_output=True)
    with zipfile.ZipFile(path) as z:
        in_order = b"".join(expected[i.filename] for i in sorted(z.infolist(), key=lambda i: i.header_offset))
    check(r.returncode == 0 and r.stdout == in_order, f"bsdtar stream {path}: {r.stderr.decode()[-300:]}")
    return read, comment


def python_many(folder):
    """70,000 members: zipfile adds a zip64 end record past 65,535."""
    path = os.path.join(folder, "many.zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        z.comment = b"seventy thousand"
        for i in range(70000):
            z.writestr(f"m/{i:05d}", b"%d" % i)
    return path


def python_zip64_descriptors(folder):
    """Members forced to zip64, written without seeking: zip64 local extra
    fields and 24-byte data descriptors, deflated and stored."""
    path = os.path.join(folder, "descriptors.zip")
    raw = Unseekable(path)
    with zipfile.ZipFile(raw, "w", zipfile.ZIP_DEFLATED) as z:
        z.comment = b"streamed"
        for name, body, method in [("d1.txt", b"one " * 5000, zipfile.ZIP_DEFLATED),
                                   ("d2.bin", bytes(range(256)) * 9, zipfile.ZIP_STORED)]:
            info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
            info.compress_type = method
            with z.open(info, "w", force_zip64=True) as w:
                w.write(body)
    raw.close()
    return path


def infozip_streamed(folder):
    """Info-ZIP writing to a pipe with -fz: zip64 local extra fields, zip64
    descriptors, Unix time and owner extra fields, an archive comment."""
    src = os.path.join(folder, "src")
    os.makedirs(src)
    for name, body in [("u1.txt", b"uniform " * 3000), ("u2.txt", b"second")]:
        with open(os.path.join(src, name), "wb") as f:
            f.write(body)
    path = os.path.join(folder, "infozip.zip")
    with open(path, "wb") as out:
        subprocess.run(["zip", "-q", "-fz", "-", "u1.txt", "u2.txt"], cwd=src, stdout=out, check=True)
    # The comment is set by hand: "zip -z" on a streamed zip64 archive makes
    # one that 7-Zip reports a headers error for.
    data = bytearray(open(path, "rb").read())
    end = data.rindex(b"PK\x05\x06")
    struct.pack_into("<H", data, end + 20, 11)
    open(path, "wb").write(bytes(data[:end + 22]) + b"made by zip")
    return path


def infozip_zip64(folder):
    """Info-ZIP writing to a file with -fz: zip64 extra fields in the local
    headers without descriptors, and its zip64 end record."""
    src = os.path.join(folder, "src64")
    os.makedirs(src)
    for name, body in [("z1.txt", b"zeta " * 2000), ("z2.txt", b"")]:
        with open(os.path.join(src, name), "wb") as f:
            f.write(body)
    path = os.path.join(folder, "infozip64.zip")
    subprocess.run(["zip", "-q", "-fz", path, "z1.txt", "z2.txt"], cwd=src, check=True)
    return path


def update_and_check(folder, make):
    path = make(folder)
    before, comment_before = members_of(path)
    spans_before = local_spans(path)
    new_file = os.path.join(folder, "added-" + os.path.basename(path) + ".txt")
    with open(new_file, "wb") as f:
        f.write(b"the newer file " * 100)
    r = subprocess.run([CLI, "zip", path, new_file], capture_output=True, text=True)
    if not check(r.returncode == 0 and "1 file added" in r.stdout,
                 f"{make.__name__}: update exited {r.returncode}: {r.stdout}{r.stderr}"):
        return
    expected = {name: data for name, (data, _) in before.items()}
    expected[os.path.basename(new_file)] = open(new_file, "rb").read()
    after, comment_after = outside_readers(path, expected)
    check(comment_after == comment_before, f"{make.__name__}: comment {comment_after!r} != {comment_before!r}")
    check(len(after) == len(before) + 1, f"{make.__name__}: {len(after)} members after, {len(before)} before")
    # Central extra fields (Unix times, owners, zip64 values) come back.
    for name, (_, extra) in before.items():
        check(after.get(name, (None, None))[1] == extra, f"{make.__name__}: central extra of {name} changed")
    spans_after = local_spans(path)
    changed = [n for n in spans_before if spans_after.get(n) != spans_before[n]]
    check(not changed, f"{make.__name__}: local bytes changed for {changed[:3]}")


def zip64_end_records(data):
    end = data.rindex(b"PK\x05\x06")
    locator = end - 20
    assert data[locator:locator + 4] == b"PK\x06\x07"
    record = struct.unpack_from("<Q", data, locator + 8)[0]
    return end, locator, record


def refused_unchanged(folder, base):
    """Archives whose directory cannot be read whole: refused, unchanged."""
    data = open(base, "rb").read()
    end, locator, record = zip64_end_records(data)
    bad_locator = bytearray(data)
    struct.pack_into("<Q", bad_locator, locator + 8, record + 3)
    more_counted = bytearray(data)
    struct.pack_into("<QQ", more_counted, record + 24, 70100, 70100)
    for label, damaged in [("zip64 locator pointing nowhere", bad_locator),
                           ("zip64 count above the directory's", more_counted)]:
        path = os.path.join(folder, "damaged.zip")
        open(path, "wb").write(damaged)
        new_file = os.path.join(folder, "new.txt")
        open(new_file, "wb").write(b"new")
        r = subprocess.run([CLI, "zip", path, new_file], capture_output=True, text=True)
        check(r.returncode == 1 and "left unchanged" in r.stderr, f"{label}: exit {r.returncode}, {r.stderr}")
        check(open(path, "rb").read() == bytes(damaged), f"{label}: the archive changed")


def written_zip64(folder):
    """Our own zip64 end record, read back: 65,535 members and one more
    make the first count that needs it."""
    src = os.path.join(folder, "own")
    os.makedirs(src)
    path = os.path.join(folder, "own.zip")
    with zipfile.ZipFile(path, "w") as z:
        for i in range(65535):
            z.writestr(f"o{i:05d}", b"")
    check(b"PK\x06\x06" not in open(path, "rb").read()[-200:], "zipfile wrote zip64 at 65,535 members")
    expected = {f"o{i:05d}": b"" for i in range(65535)}
    for name in ["x1.txt"]:
        open(os.path.join(src, name), "wb").write(name.encode())
        expected[name] = name.encode()
        r = subprocess.run([CLI, "zip", path, os.path.join(src, name)], capture_output=True, text=True)
        check(r.returncode == 0, f"own zip64 {name}: {r.stderr}")
    data = open(path, "rb").read()
    check(b"PK\x06\x06" in data[-200:], "no zip64 end record at 65,536 members")
    outside_readers(path, expected)


def main():
    folder = tempfile.mkdtemp()
    try:
        for make in [python_many, python_zip64_descriptors, infozip_streamed, infozip_zip64]:
            case = os.path.join(folder, make.__name__)
            os.makedirs(case)
            started = time.process_time()
            update_and_check(case, make)
            print(f"{make.__name__}: {time.process_time() - started:.2f} s of this script's own time")
        os.makedirs(os.path.join(folder, "refused"))
        refused_unchanged(os.path.join(folder, "refused"), os.path.join(folder, "python_many", "many.zip"))
        os.makedirs(os.path.join(folder, "written"))
        written_zip64(os.path.join(folder, "written"))
    finally:
        shutil.rmtree(folder)
    if failures:
        sys.exit(1)
    print("all outside-archive cases passed")


main()
