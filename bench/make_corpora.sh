#!/usr/bin/env bash
# Builds the three benchmark corpora from files that every Debian machine
# has, the same way on every run (sorted lists, fixed seeds):
#   mix.bin   ~40 MB: programs from /usr/bin, libraries from /usr/lib and
#             the texts of /usr/share/doc, in turn
#   text.bin  ~50 MB: man pages, C and C++ headers, Perl and Python sources
#   jpeg.bin  ~20 MB: JPEGs of varied content drawn by ImageMagick
#   elf.bin    40 MB: program files, the ELF shared libraries and programs
#             under /usr/lib/x86_64-linux-gnu and /usr/libexec, whole (up
#             to 2 MB each), in name order
#   programs.bin  30 MB: the programs of /usr/bin, whole, in name order,
#             one after another
# usage: bench/make_corpora.sh FOLDER   (files already there are kept)
set -euo pipefail
export LC_ALL=C
out="${1:?usage: make_corpora.sh FOLDER}"
mkdir -p "$out"
work="$(mktemp -d "$out/.work.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Appends the files named on stdin (each at most $2 bytes, decompressed
# when gzipped) to $1 until it holds $3 bytes.
append_files() {
  local target="$1" each="$2" budget="$3" f
  while IFS= read -r f; do
    [ "$(stat -c %s "$target" 2>/dev/null || echo 0)" -ge "$budget" ] && break
    [ -f "$f" ] && [ ! -L "$f" ] && [ -r "$f" ] || continue
    case "$f" in
      *.gz) zcat -- "$f" 2>/dev/null | head -c "$each" >>"$target" || true ;;
      *) head -c "$each" -- "$f" >>"$target" ;;
    esac
  done
  truncate -s "$budget" "$target"
}

if [ ! -s "$out/mix.bin" ]; then
  : >"$work/bin"; : >"$work/lib"; : >"$work/doc"
  append_files "$work/bin" $((1 << 20)) $((14 << 20)) < <(find /usr/bin -maxdepth 1 -type f | sort)
  append_files "$work/lib" $((1 << 20)) $((14 << 20)) < <(find /usr/lib -type f -name '*.so*' | sort)
  append_files "$work/doc" $((256 << 10)) $((12 << 20)) < <(find /usr/share/doc -type f | sort)
  # Programs, libraries and texts in turn, a megabyte at a time.
  python3 - "$work" "$out/mix.bin" <<'PY'
import sys
work, target = sys.argv[1], sys.argv[2]
parts = [open(f"{work}/{n}", "rb").read() for n in ("bin", "lib", "doc")]
step, pos = 1 << 20, [0, 0, 0]
with open(target + ".part", "wb") as o:
    while any(p < len(d) for p, d in zip(pos, parts)):
        for i, d in enumerate(parts):
            o.write(d[pos[i]:pos[i] + step]); pos[i] += step
PY
  mv "$out/mix.bin.part" "$out/mix.bin"
fi

if [ ! -s "$out/text.bin" ]; then
  : >"$work/text"
  append_files "$work/text" $((1 << 20)) $((20 << 20)) \
    < <(find /usr/share/man/man1 /usr/share/man/man3 /usr/share/man/man8 -type f -name '*.gz' | sort)
  append_files "$work/text" $((1 << 20)) $((40 << 20)) < <(find /usr/include -type f -name '*.h*' | sort)
  append_files "$work/text" $((1 << 20)) $((50 << 20)) \
    < <(find /usr/share/perl /usr/lib/python3* -type f \( -name '*.pm' -o -name '*.py' -o -name '*.pod' \) | sort)
  mv "$work/text" "$out/text.bin"
fi

if [ ! -s "$out/jpeg.bin" ]; then
  : >"$work/jpeg"
  i=0
  while [ "$(stat -c %s "$work/jpeg")" -lt $((20 << 20)) ]; do
    size=$((1000 + (i % 4) * 200))x$((750 + (i % 4) * 150))
    quality=$((80 + (i * 7) % 16))
    case $((i % 4)) in
      0) convert -size "$size" -seed "$i" plasma:fractal -quality "$quality" "$work/p.jpg" ;;
      1) convert -size "$size" -seed "$i" plasma:fractal -swirl $((30 + i * 11 % 300)) -quality "$quality" "$work/p.jpg" ;;
      2) convert -size "$size" -seed "$i" plasma:fractal -seed "$i" -attenuate 0.4 +noise Gaussian \
           -quality "$quality" "$work/p.jpg" ;;
      3) convert -size "$size" -seed "$i" plasma:fractal -paint 3 -quality "$quality" "$work/p.jpg" ;;
    esac
    cat "$work/p.jpg" >>"$work/jpeg"
    i=$((i + 1))
  done
  truncate -s $((20 << 20)) "$work/jpeg"
  mv "$work/jpeg" "$out/jpeg.bin"
fi
if [ ! -s "$out/elf.bin" ]; then
  # Only files that begin with the ELF magic: no scripts, archives or data.
  python3 - "$out/elf.bin.part" <<'PY'
import os, sys
each, budget = 2 << 20, 40 << 20
paths = []
for top in ("/usr/lib/x86_64-linux-gnu", "/usr/libexec"):
    for folder, _, names in os.walk(top):
        paths += [os.path.join(folder, n) for n in names]
written = 0
with open(sys.argv[1], "wb") as o:
    for path in sorted(paths):
        if written >= budget:
            break
        if os.path.islink(path) or not os.path.isfile(path) or os.path.getsize(path) < 16384:
            continue
        try:
            with open(path, "rb") as f:
                if f.read(4) != b"\x7fELF":
                    continue
                f.seek(0)
                data = f.read(min(each, budget - written))
        except OSError:
            continue
        o.write(data)
        written += len(data)
PY
  mv "$out/elf.bin.part" "$out/elf.bin"
fi
if [ ! -s "$out/programs.bin" ]; then
  : >"$work/programs"
  # Every name that leads to a regular file, links followed, as "cat
  # /usr/bin/*" would read them: a program reached by several names comes
  # as often.
  for f in /usr/bin/*; do
    left=$(((30 << 20) - $(stat -c %s "$work/programs")))
    [ "$left" -gt 0 ] || break
    [ -f "$f" ] && [ -r "$f" ] || continue
    head -c "$left" -- "$f" >>"$work/programs"
  done
  truncate -s $((30 << 20)) "$work/programs"
  mv "$work/programs" "$out/programs.bin"
fi
ls -l "$out"/mix.bin "$out"/text.bin "$out"/jpeg.bin "$out"/elf.bin "$out"/programs.bin
