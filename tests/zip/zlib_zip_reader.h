#pragma once
// An independent zip reader for the Windows runs of the suites, where
// Debian's unzip and Python are not at hand: the end record, the central
// directory, each member's local header and its data, inflated by zlib and
// checked against the stored CRC-32 and sizes. It shares no code with our
// writer. Only what the tests write is read: one disk, no Zip64.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tx::testing {

struct ZlibReading {
  bool ok = false;
  std::string error;
  std::string comment;
  // Bytes before the archive that its offsets do not account for (unzip
  // warns about them; Python's zipfile adjusts for them).
  std::uint64_t unaccountedPrefix = 0;
  struct Member {
    std::string name;
    int method = -1;
    std::uint64_t size = 0, compressedSize = 0, headerOffset = 0;
    int flags = 0, internalAttributes = 0;
    std::uint64_t externalAttributes = 0;
    std::uint32_t crcOfData = 0;
    std::string data;  // all of it
  };
  std::vector<Member> members;
};

namespace zlib_reader {

inline std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// The member's data, stored or deflated; false when it does not decode to `size` bytes.
inline bool decode(const std::string& packed, int method, std::uint64_t size, std::string& out) {
  if (method == 0) {
    out = packed;
    return packed.size() == size;
  }
  if (method != 8) return false;
  out.assign(static_cast<std::size_t>(size), '\0');
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  const bool whole = rc == Z_STREAM_END && z.total_out == size && z.avail_in == 0;
  inflateEnd(&z);
  return whole;
}

}  // namespace zlib_reader

inline ZlibReading readWithZlib(const std::string& archive) {
  using zlib_reader::le;
  ZlibReading reading;
  std::ifstream in(archive, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto fail = [&](const std::string& why) {
    reading.error = why;
    reading.ok = false;
    return reading;
  };
  if (b.size() < 22) return fail("no end record");
  std::size_t end = b.size() - 22;
  while (le(b, end, 4) != 0x06054b50) {
    if (end == 0 || b.size() - end > 22 + 65535) return fail("no end record");
    --end;
  }
  const std::uint32_t entries = le(b, end + 10, 2), cdSize = le(b, end + 12, 4), cdOffset = le(b, end + 16, 4);
  reading.comment = b.substr(end + 22, le(b, end + 20, 2));
  if (std::uint64_t(cdOffset) + cdSize > end) return fail("the central directory overlaps the end record");
  reading.unaccountedPrefix = end - cdSize - cdOffset;
  std::size_t at = static_cast<std::size_t>(reading.unaccountedPrefix) + cdOffset;
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (at + 46 > end || le(b, at, 4) != 0x02014b50) return fail("bad central header " + std::to_string(i));
    ZlibReading::Member m;
    m.flags = static_cast<int>(le(b, at + 8, 2));
    m.method = static_cast<int>(le(b, at + 10, 2));
    const std::uint32_t crc = le(b, at + 16, 4);
    m.compressedSize = le(b, at + 20, 4);
    m.size = le(b, at + 24, 4);
    const std::size_t nameLength = le(b, at + 28, 2), extra = le(b, at + 30, 2), comment = le(b, at + 32, 2);
    m.internalAttributes = static_cast<int>(le(b, at + 36, 2));
    m.externalAttributes = le(b, at + 38, 4);
    m.headerOffset = le(b, at + 42, 4) + reading.unaccountedPrefix;
    m.name = b.substr(at + 46, nameLength);
    at += 46 + nameLength + extra + comment;

    const std::size_t local = static_cast<std::size_t>(m.headerOffset);
    if (local + 30 > b.size() || le(b, local, 4) != 0x04034b50) return fail("bad local header of " + m.name);
    if (b.substr(local + 30, le(b, local + 26, 2)) != m.name) return fail("local and central names differ: " + m.name);
    const std::size_t data = local + 30 + le(b, local + 26, 2) + le(b, local + 28, 2);
    if (data + m.compressedSize > b.size()) return fail("data past the end: " + m.name);
    std::string bytes;
    if (!zlib_reader::decode(b.substr(data, static_cast<std::size_t>(m.compressedSize)), m.method, m.size, bytes))
      return fail("bad data in " + m.name);
    m.crcOfData = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    if (m.crcOfData != crc) return fail("bad CRC in " + m.name);
    m.data = bytes;
    reading.members.push_back(m);
  }
  reading.ok = true;
  return reading;
}

}  // namespace tx::testing
