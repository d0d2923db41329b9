#pragma once
// Self-extracting files made in the test: any program bytes, a configuration
// block, then a zip archive whose offsets count from the first byte of the
// whole file. A member can state a wrong CRC or a wrong size on purpose to
// show how the stub meets damage.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tx::sfxstub::testing {

struct FixtureMember {
  FixtureMember(std::string name, std::string data, bool deflate = true,
                std::optional<std::uint32_t> crc32 = std::nullopt,
                std::optional<std::uint32_t> uncompressedSize = std::nullopt)
      : name(std::move(name)), data(std::move(data)), deflate(deflate), crc32(crc32), uncompressedSize(uncompressedSize) {}
  std::string name;
  std::string data;
  bool deflate;
  std::optional<std::uint32_t> crc32;             // the stated CRC when not the real one
  std::optional<std::uint32_t> uncompressedSize;  // the stated size when not the real one
};

inline void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

inline std::string rawDeflate(const std::string& data) {
  z_stream s{};
  if (deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&s, data.size()), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  if (deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

inline std::uint32_t crcOf(const std::string& data) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The configuration block: "MPU", flags, five lengths (the fourth 16 bits),
// the five strings, the block's length.
struct BlockFields {
  std::uint8_t flags = 0x4C;
  std::string caption, defaultPath, cmdLine = "puzzle.exe", infoText, infoTitle;
};
inline std::string sfxBlock(const BlockFields& f) {
  std::string block = "MPU";
  block += static_cast<char>(f.flags);
  block += static_cast<char>(f.caption.size());
  block += static_cast<char>(f.defaultPath.size());
  block += static_cast<char>(f.cmdLine.size());
  put16(block, static_cast<unsigned>(f.infoText.size()));
  block += static_cast<char>(f.infoTitle.size());
  block += f.caption + f.defaultPath + f.cmdLine + f.infoText + f.infoTitle;
  put16(block, static_cast<unsigned>(block.size() + 2));
  return block;
}

// A zip archive that will sit at `base` in its file: every offset is absolute.
inline std::string zipArchive(const std::vector<FixtureMember>& members, std::uint64_t base,
                              const std::string& comment = {}) {
  std::string body, central;
  for (const auto& m : members) {
    const std::string stored = m.deflate ? rawDeflate(m.data) : m.data;
    const unsigned method = m.deflate ? 8 : 0;
    const std::uint32_t crc = m.crc32.value_or(crcOf(m.data));
    const std::uint32_t size = m.uncompressedSize.value_or(static_cast<std::uint32_t>(m.data.size()));
    const auto offset = static_cast<std::uint32_t>(base + body.size());
    std::string common;  // version needed .. file name length
    put16(common, 20);
    put16(common, 0);  // flags
    put16(common, method);
    put32(common, 0x5A210000);  // 2025-01-01 00:00
    put32(common, crc);
    put32(common, static_cast<std::uint32_t>(stored.size()));
    put32(common, size);
    put16(common, static_cast<unsigned>(m.name.size()));

    put32(body, 0x04034B50);
    body += common;
    put16(body, 0);
    body += m.name + stored;

    put32(central, 0x02014B50);
    put16(central, 20);
    central += common;
    put16(central, 0);  // extra
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0x20);
    put32(central, offset);
    central += m.name;
  }
  std::string archive = body + central;
  put32(archive, 0x06054B50);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, static_cast<unsigned>(members.size()));
  put16(archive, static_cast<unsigned>(members.size()));
  put32(archive, static_cast<std::uint32_t>(central.size()));
  put32(archive, static_cast<std::uint32_t>(base + body.size()));
  put16(archive, static_cast<unsigned>(comment.size()));
  return archive + comment;
}

// Program bytes, block, archive.
inline std::string sfxFile(const std::string& program, const BlockFields& block,
                           const std::vector<FixtureMember>& members, const std::string& comment = {}) {
  std::string head = program + sfxBlock(block);
  return head + zipArchive(members, head.size(), comment);
}

inline std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace tx::sfxstub::testing
