#!/usr/bin/env python3
"""Writes the seed corpus and the regression inputs of every fuzz harness.

    make_seeds.py OUTDIR

OUTDIR/<harness>/seeds/ holds small valid inputs that show the harness the
shape of its format; OUTDIR/<harness>/regressions/ holds the inputs of faults
found before, which scripts/fuzz.sh replays before fuzzing. Nothing here is
checked in as a binary: every file is made from its description below.
Pictures are drawn with ImageMagick's convert where a library format is
needed (JPEG, GIF, icons).
"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import wave
import zipfile
import zlib


def write(outdir, harness, kind, name, data):
    folder = os.path.join(outdir, harness, kind)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def drawn(ext, *options):
    """A small picture drawn by ImageMagick, or None when it is missing."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "p." + ext)
        try:
            subprocess.run(["convert", "-size", "8x6", "gradient:red-blue", *options, path],
                           check=True, capture_output=True)
        except (OSError, subprocess.CalledProcessError):
            return None
        with open(path, "rb") as f:
            return f.read()


# ---- pictures ----

def bmp(width, height, bits=24, masks=()):
    """Uncompressed; with `masks` (three, or four with alpha) bit fields after the info header."""
    palette = b"".join(struct.pack("<BBBB", i, 255 - i, i // 2, 0) for i in range(256)) if bits == 8 else b""
    fields = b"".join(struct.pack("<I", mask) for mask in masks)
    compression = {0: 0, 3: 3, 4: 6}[len(masks)]
    row = ((width * bits + 31) // 32) * 4
    pixels = bytes((x * 37 + y * 11) & 0xFF for y in range(height) for x in range(row))
    offset = 14 + 40 + len(fields) + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 2835, 2835,
                       256 if bits == 8 else 0, 0)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + fields + palette + pixels


def placeable_wmf(width, height):
    header = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 1440, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", header):
        checksum ^= word
    meta = struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + 3, 0, 3, 0)
    eof = struct.pack("<IH", 3, 0)
    return header + struct.pack("<H", checksum) + meta + eof


def emf(width_mm100, height_mm100):
    size = 88
    eof = struct.pack("<IIIII", 14, 20, 0, 16, 20)
    total = size + len(eof)
    header = struct.pack("<II4i4iIIIIHHIIIiiii", 1, size, 0, 0, 63, 47, 0, 0, width_mm100, height_mm100,
                         0x464D4520, 0x10000, total, 2, 1, 0, 0, 0, 0, 1024, 768, 320, 240)
    assert len(header) == size
    return header + eof


def patch_jpeg_size(data, width, height):
    """The same JPEG with the size in its start-of-frame marker changed."""
    at = 2
    while at + 4 <= len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            return data[:at + 5] + struct.pack(">HH", height, width) + data[at + 9:]
        at += 2 + length
    raise ValueError("no start-of-frame marker")


def patch_gif_frame(data, width, height):
    """The same GIF with its first frame's size (and the screen's) changed."""
    screen = data[:6] + struct.pack("<HH", width, height) + data[10:]
    flags = screen[10]
    at = 13 + (3 * (2 << (flags & 7)) if flags & 0x80 else 0)
    while screen[at] == 0x21:  # extensions before the frame
        at += 2
        while screen[at]:
            at += 1 + screen[at]
        at += 1
    assert screen[at] == 0x2C
    return screen[:at + 5] + struct.pack("<HH", width, height) + screen[at + 9:]


# ---- zip archives ----

def repeat_last_scan(jpeg, repeats):
    """A progressive JPEG with its last scan repeated before its end: each
    repeat makes a decoder pass over every block again."""
    last = jpeg.rindex(b"\xff\xda")
    scan = jpeg[last:-2]
    return jpeg[:-2] + scan * repeats + b"\xff\xd9"


def gif_with_control_size(size):
    """A 2 x 1 GIF (red, blue) whose graphic control extension, naming blue
    transparent, holds a block of `size` bytes instead of 4."""
    control = bytes([0x21, 0xF9, size, 0x01, 0, 0, 1]) + bytes(max(0, size - 4))
    control = control[:3 + size] + b"\x00"
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, 2, 1, 0) + b"\x02\x02\x44\x0a\x00"
    return b"GIF89a" + struct.pack("<HHBBB", 2, 1, 0x80, 0, 0) + b"\xff\x00\x00\x00\x00\xff" + control + \
        image + b"\x3b"


def zip_archive(members, prefix=b"", comment=b""):
    """An archive behind `prefix`, with offsets counted from the first byte of
    the whole file. Members are (name, data, deflate, flags)."""
    body = bytearray(prefix)
    central = bytearray()
    for name, data, deflate, flags in members:
        packed = zlib.compress(data)[2:-4] if deflate else data
        method = 8 if deflate else 0
        crc = zlib.crc32(data)
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0x6000, 0x5A21, crc, len(packed),
                            len(data), len(name), 0) + name + packed
        if flags & 8:
            body += struct.pack("<IIII", 0x08074B50, crc, len(packed), len(data))
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, method, 0x6000, 0x5A21, crc,
                               len(packed), len(data), len(name), 0, 0, 0, 1, 0x20, offset) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(central), len(body),
                      len(comment))
    return bytes(body + central + end + comment)


def zipfile_zip64(streamed):
    """Python's zipfile with members forced to zip64 (zip64 local extra
    fields; 24-byte data descriptors when written without seeking), a
    Unix-time extra field and an archive comment."""
    class Unseekable(io.RawIOBase):
        def __init__(self):
            self.data = bytearray()

        def writable(self):
            return True

        def write(self, b):
            self.data += b
            return len(b)

    out = Unseekable() if streamed else io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.comment = b"zip64 seed"
        for name, body in [("z1.txt", b"zeta " * 100), ("z2.bin", bytes(range(64)))]:
            info = zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.extra = struct.pack("<HHBI", 0x5455, 5, 1, 1577934246)
            with z.open(info, "w", force_zip64=True) as w:
                w.write(body)
    return bytes(out.data) if streamed else out.getvalue()


def sfx_block(cmdline=b"puzzle.exe", flags=0x4C, caption=b"", path=b"", text=b"", title=b""):
    strings = caption + path + cmdline + text + title
    length = 3 + 1 + 4 + 2 + len(strings) + 2
    return (b"MPU" + bytes([flags, len(caption), len(path), len(cmdline)]) + struct.pack("<H", len(text)) +
            bytes([len(title)]) + strings + struct.pack("<H", length))


# ---- the player's own formats ----

def puzzle_page(picture="Cat.jpg", columns="4", rows="3", extra=""):
    lines = ["<html>", "<head>", "</head>", "<body>", "", '<p align="center">', '<applet code="puzzle.class"',
             'width="640"', 'height="480">', '<param name="picture" value="%s">' % picture,
             '<param name="columns" value="%s">' % columns, '<param name="rows" value="%s">' % rows,
             '<param name="goto" value="">', '<param name="title" value="Tessellix Puzzle - Click to Begin">']
    lines += [extra] if extra else []
    lines += ["</applet>", "</p>", "", "</body>", "</html>"]
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def container(members, program=b"\x7fELF" + bytes(60)):
    body = bytearray(program)
    table = bytearray()
    for name, data in members:
        start = len(body)
        body += data
        table += bytes([len(name)]) + name + struct.pack("<ii", start, len(body))
    table_start = len(body)
    return bytes(body + table + struct.pack("<i", table_start) + b"\x6a" * 4)


def wav(channels, width, rate, frames):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "s.wav")
        with wave.open(path, "wb") as w:
            w.setnchannels(channels)
            w.setsampwidth(width)
            w.setframerate(rate)
            w.writeframes(bytes((i * 7) & 0xFF for i in range(frames * channels * width)))
        with open(path, "rb") as f:
            return f.read()


def progress(key, columns, rows, board, elapsed, stack, pieces):
    """A kept game as the player writes it; pieces are (group, x, y, placed)."""
    lines = ["tessellix progress 1", "puzzle %016x" % key, "grid %d %d" % (columns, rows),
             "board %d %d" % board, "elapsed %d" % elapsed, "order " + " ".join(map(str, stack))]
    lines += ["piece %d %d %d %d %d" % ((i,) + piece) for i, piece in enumerate(pieces)]
    return ("\n".join(lines) + "\nend\n").encode()


def main(outdir):
    jpeg = drawn("jpg")
    progressive = drawn("jpg", "-interlace", "Plane")
    gif = drawn("gif")
    ico = drawn("ico")

    # One entry per picture kind; a harness picture_<kind> takes its seeds.
    pictures = {"bmp": [bmp(4, 3), bmp(5, 2, 8), bmp(3, 2, 16, (0xF800, 0x07E0, 0x001F)),
                        bmp(3, 2, 32, (0xFF0000, 0xFF00, 0xFF, 0xFF000000))], "jpeg": [jpeg, progressive], "gif": [gif], "ico": [ico],
                "png": [drawn("png")],
                "wmf": [placeable_wmf(400, 300)], "emf": [emf(8467, 6350)]}
    for kind, seeds in pictures.items():
        for i, data in enumerate(d for d in seeds if d):
            write(outdir, "picture_" + kind, "seeds", "%s-%d" % (kind, i), data)
            write(outdir, "windows_header", "seeds", "%s-%d" % (kind, i), data)
            if kind != "wmf" and kind != "emf":
                write(outdir, "player_picture", "seeds", "%s-%d" % (kind, i), data)
            if kind in ("bmp", "png", "gif", "jpeg"):
                write(outdir, "picture_rows", "seeds", "%s-%d" % (kind, i), data)
    # A PNG of a few hundred bytes whose text chunk claims 1.3 GB: libpng
    # allocated the claim before reading the chunk.
    def chunk(kind, data, length=None):
        body = kind + data
        return struct.pack(">I", len(data) if length is None else length) + body + \
            struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    ihdr = chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 6, 4, 3, 0, 0, 0))
    text_bomb = b"\x89PNG\r\n\x1a\n" + ihdr + chunk(b"tEXt", b"Comment\x00" + bytes(200), length=0x52000000)
    for harness in ("windows_header", "player_picture", "picture_rows"):
        write(outdir, harness, "regressions", "png-text-claims-gigabytes", text_bomb)
    # Run-length bitmaps: 8 x 2 in RLE8 with a move past the pixels of the
    # first row, and in RLE4 with a literal run.
    for bits, compression, coded in ((8, 1, b"\x03\x05\x00\x02\x02\x01\x02\x07\x00\x00\x00\x01"),
                                     (4, 2, b"\x00\x05\x12\x34\x50\x00\x03\x77\x00\x00\x00\x01")):
        palette = b"".join(struct.pack("<BBBB", i * 15 % 256, 255 - i * 15 % 256, i * 7 % 256, 0) for i in range(1 << bits))
        offset = 14 + 40 + len(palette)
        info = struct.pack("<IiiHHIIiiII", 40, 8, 2, 1, bits, compression, len(coded), 2835, 2835, 0, 0)
        rle = struct.pack("<2sIHHI", b"BM", offset + len(coded), 0, 0, offset) + info + palette + coded
        write(outdir, "picture_rows", "seeds", "rle%d" % bits, rle)
    # Picture bombs of a few hundred bytes: a progressive JPEG, and a GIF
    # frame, whose headers claim tens of thousands of pixels a side. The
    # player must refuse them before it allocates anything (scripts/fuzz.sh
    # limits a single allocation to 1 GB).
    if progressive:
        for side in (30000, 65500):
            write(outdir, "player_picture", "regressions", "progressive-jpeg-%d" % side,
                  patch_jpeg_size(progressive, side, side))
    if gif:
        write(outdir, "player_picture", "regressions", "gif-frame-40000", patch_gif_frame(gif, 40000, 40000))
    # The same bombs for the header check before GDI+, and a picture whose
    # first image is larger than its screen.
    if jpeg:
        write(outdir, "windows_header", "regressions", "jpeg-30000", patch_jpeg_size(jpeg, 30000, 30000))
    if progressive:
        write(outdir, "windows_header", "regressions", "progressive-8192", patch_jpeg_size(progressive, 8192, 8192))
    if gif:
        write(outdir, "windows_header", "regressions", "gif-frame-3000", patch_gif_frame(gif, 3000, 3000))
    # A scan bomb in small: a progressive JPEG whose last scan is repeated
    # until it has more scans than a decoder goes through; and a GIF whose
    # graphic control extension has 5 bytes, which readers took three ways.
    if progressive:
        bomb = repeat_last_scan(progressive, 400)
        for harness in ("picture_jpeg", "player_picture", "picture_rows", "windows_header"):
            write(outdir, harness, "regressions", "progressive-jpeg-400-scans-repeated", bomb)
    for harness in ("picture_gif", "player_picture", "picture_rows", "windows_header"):
        write(outdir, harness, "regressions", "gif-control-block-of-5", gif_with_control_size(5))

    # The deflate round trip: level, then read size and repeats, then data.
    text = b"the puzzle piece of a picture is cut into rows and columns\r\n" * 8
    write(outdir, "deflate_round_trip", "seeds", "text-level-6", bytes([5, 0x3C]) + text)
    write(outdir, "deflate_round_trip", "seeds", "binary-level-1", bytes([0, 0xF0]) + bytes(range(256)) * 2)
    write(outdir, "deflate_round_trip", "seeds", "zeros-level-9", bytes([8, 0x8F]) + bytes(600))

    # The update road.
    members = [(b"a.txt", b"alpha " * 200, True, 0), (b"b.bin", bytes(range(256)), False, 0),
               (b"dir/", b"", False, 0), (b"new.txt", b"old text", True, 0)]
    write(outdir, "zip_update", "seeds", "plain", zip_archive(members))
    write(outdir, "zip_update", "seeds", "commented", zip_archive(members[:2], comment=b"a comment"))
    write(outdir, "zip_update", "seeds", "descriptor", zip_archive([(b"d.txt", b"data " * 50, True, 8)]))
    write(outdir, "zip_update", "seeds", "empty-archive", zip_archive([]))
    write(outdir, "zip_update", "seeds", "zip64-descriptors", zipfile_zip64(streamed=True))
    write(outdir, "zip_update", "seeds", "zip64-extra", zipfile_zip64(streamed=False))
    # A self-extracting program keeps its program and block; a name with a
    # colon stays as it was stored.
    write(outdir, "zip_update", "regressions", "self-extractor",
          zip_archive([(b"puzzle.exe", b"#!/bin/sh\nexit 0\n", True, 0)], prefix=b"\x7fELF" + bytes(300) + sfx_block()))
    write(outdir, "zip_update", "regressions", "colon-name", zip_archive([(b"a:b.txt", b"x", False, 0)]))
    write(outdir, "zip_update", "regressions", "colon-name-rebuilt", zip_archive([(b"a:b.txt", b"x", False, 0)]) + b"!")
    # Damage the oracle found: a local CRC that contradicts the directory
    # (refused), a local name that differs from the central one, and a
    # comment length that runs past the end of the file.
    damaged = bytearray(zip_archive([(b"d.txt", b"data " * 50, True, 8), (b"e.txt", b"e", False, 0)]))
    damaged[14] ^= 0x55
    write(outdir, "zip_update", "regressions", "local-crc-contradicts", bytes(damaged))
    renamed = bytearray(zip_archive(members))
    renamed[renamed.index(b"new.txt")] = ord("m")
    write(outdir, "zip_update", "regressions", "local-name-differs", bytes(renamed))
    long_comment = bytearray(zip_archive(members[:1], comment=b"bb"))
    long_comment[-4:-2] = struct.pack("<H", 0x6200)
    write(outdir, "zip_update", "regressions", "comment-past-the-end", bytes(long_comment))
    # A comment length shorter than the file but longer than what follows
    # the end record: read back from the end of the file, the comment took
    # in the record itself.
    short_of_the_end = bytearray(zip_archive(members[:1]))
    short_of_the_end[-2:] = struct.pack("<H", 40)
    write(outdir, "zip_update", "regressions", "comment-overruns-the-record", bytes(short_of_the_end))
    # A damaged archive (no end record; an odd length asks for the directory
    # to be rebuilt) whose one local header claims, in its zip64 field, a
    # size that brings the walk back round to the header itself.
    name, extra_size = b"a.txt", 4 + 16
    header = 30 + len(name) + extra_size
    wrap = (1 << 64) - header
    looping = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, len(name),
                          extra_size) + name + struct.pack("<HHQQ", 1, 16, wrap, wrap)
    write(outdir, "zip_update", "regressions", "zip64-size-wraps-round", looping + b"xy")
    # A stored member whose local header gives 12 bytes in its zip64 field
    # while the central record gives 4 (unzip -t passes: it reads the local
    # sizes): the update copied 4 bytes with a header still claiming 12, and
    # reported success. It is refused.
    data, name = b"twelve bytes", b"x.txt"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0x6000, 0x5A21, zlib.crc32(data), 0xFFFFFFFF,
                        0xFFFFFFFF, len(name), 20) + name + struct.pack("<HHQQ", 1, 16, len(data), len(data)) + data
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, 0x6000, 0x5A21, zlib.crc32(data), 4, 4,
                          len(name), 0, 0, 0, 0, 0x20, 0) + name
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    write(outdir, "zip_update", "regressions", "local-zip64-sizes-disagree", local + central + end)

    # The stub.
    program = b"\x7fELF" + bytes(200)
    write(outdir, "sfx_extract", "seeds", "puzzle",
          zip_archive([(b"puzzle.exe", b"#!/bin/sh\n", True, 0), (b"sub/b.txt", b"bee", False, 0),
                       (b"sub/", b"", False, 0)], prefix=program + sfx_block()))
    write(outdir, "sfx_extract", "seeds", "asking",
          zip_archive([(b"a.txt", b"a" * 300, True, 0), (b"a.txt", b"again", False, 0)],
                      prefix=program + sfx_block(flags=0x00, caption=b"Cat", text=b"Info", title=b"Title")))
    for name in (b"../escape.txt", b"/absolute.txt", b"a\\..\\..\\b.txt", b"sub/../../c.txt"):
        write(outdir, "sfx_extract", "regressions", "name-" + name.decode().replace("/", "_").replace("\\", "_"),
              zip_archive([(name, b"outside", False, 0)], prefix=program + sfx_block()))
    # An empty file: the memory source is read with no bytes at all.
    write(outdir, "sfx_extract", "regressions", "empty", b"")

    # The player's readers.
    page = puzzle_page()
    write(outdir, "player_page", "seeds", "default", page)
    write(outdir, "player_page", "seeds", "every-option",
          puzzle_page(extra='<param name="thumb" value="0">\r\n<param name="prescramble" value="1">\r\n'
                            '<param name="sound" value="s.wav">\r\n<param name="loop" value="1">\r\n'
                            '<param name="opening" value="o.gif">'))
    write(outdir, "player_page", "seeds", "references", puzzle_page(picture="Cat&#10;&amp;&quot;2&#x41;.jpg"))
    # Pages of a megabyte: the reader must stay linear, also when every tag
    # of the page stands on one line.
    tag = '<param name="x" value="%s">' % ("v" * 20)
    many = [tag] * ((1 << 20) // (len(tag) + 2))
    write(outdir, "player_page", "regressions", "megabyte-page", puzzle_page(extra="\r\n".join(many)))
    write(outdir, "player_page", "regressions", "megabyte-one-line", puzzle_page(extra="".join(many)))

    # The page from the maker to the player: settings bytes, then the texts.
    write(outdir, "page_round_trip", "seeds", "defaults",
          b"\x03\x02\x01Cat.JPG\x00\x00Tessellix Puzzle - Click to Begin\x00\x00")
    write(outdir, "page_round_trip", "seeds", "every-option",
          b"\x31\x27\x06C:\\pics\\Cat.gif\x00http://www.x.org/?a=1&b=2\x00Tom & \"Jerry\" <3>\x00"
          b"s.wav\x00open.jpg")
    # A picture named with a line break, and texts holding other control
    # characters and what looks like a tag.
    write(outdir, "page_round_trip", "regressions", "line-break-in-picture-name",
          b"\x03\x02\x01Cat\n2.jpg\x00\x00two\r\nlines\x00\x00")
    write(outdir, "page_round_trip", "regressions", "tag-in-title",
          b"\x03\x02\x01Cat.jpg\x00\x00\t<param name=\"picture\" value=\"evil.jpg\">\x7f\x00\x00")

    write(outdir, "player_container", "seeds", "puzzle",
          container([(b"C:\\pics\\Cat.html", page), (b"C:\\pics\\Cat.jpg", jpeg or bmp(4, 3)),
                     (b"s.wav", wav(1, 1, 8000, 16))]))
    write(outdir, "player_container", "seeds", "page-only", container([(b"p.html", page)]))

    # Kept games: the key picks the board they are moved to (640 x 480,
    # 4096 x 3072, or a few pixels a cell).
    two_by_two = [(0, 10, 5, 0), (0, 60, 5, 0), (2, 0, 40, 1), (3, 200, -30, 0)]
    for key in (3, 4, 5):
        write(outdir, "player_progress", "seeds", "two-by-two-%d" % key,
              progress(key, 2, 2, (100, 80), 83250, [2, 0, 1, 3], two_by_two))
    write(outdir, "player_progress", "seeds", "solved-but-one",
          progress(0, 4, 3, (640, 480), 1000, list(range(12)),
                   [(0, 160 * (i % 4), 160 * (i // 4), 1) for i in range(11)] + [(11, -90, 700, 0)]))
    # A save from a one-pixel board with a piece far out: moved to a larger
    # board, its offset grew past what a save may hold (and past an int).
    write(outdir, "player_progress", "regressions", "far-piece-on-a-tiny-board",
          progress(0, 1, 1, (1, 1), 0, [0], [(0, 1 << 24, -(1 << 24), 0)]))

    write(outdir, "player_wav", "seeds", "mono-8", wav(1, 1, 8000, 64))
    write(outdir, "player_wav", "seeds", "stereo-16", wav(2, 2, 22050, 64))
    write(outdir, "player_wav", "seeds", "mono-24", wav(1, 3, 44100, 32))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
