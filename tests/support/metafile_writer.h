#pragma once
// Metafiles written field by field, for the tests of the readers and of what
// the maker does with a picture that only the Windows player can draw.
#include <cstdint>
#include <utility>
#include <vector>

namespace tx::testing {

namespace metafile_detail {

// Appends little-endian fields.
class LittleEndian {
 public:
  LittleEndian& u16(std::uint32_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  LittleEndian& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace metafile_detail

// A placeable metafile: bounding box, units per inch, a few drawing records
// and the end record.
inline std::vector<std::uint8_t> makeWmf(int left, int top, int right, int bottom, int unitsPerInch) {
  metafile_detail::LittleEndian w;
  w.u32(0x9AC6CDD7).u16(0).u16(left).u16(top).u16(right).u16(bottom).u16(unitsPerInch).u32(0);
  std::uint16_t checksum = 0;
  for (std::size_t at = 0; at < 20; at += 2) checksum ^= static_cast<std::uint16_t>(w.bytes()[at] | w.bytes()[at + 1] << 8);
  w.u16(checksum);
  const std::uint32_t words = (18 + 10 + 10 + 6) / 2;
  w.u16(1).u16(9).u16(0x0300).u32(words).u16(0).u32(5).u16(0);  // the standard header
  w.u32(5).u16(0x020B).u16(top).u16(left);                      // set window origin
  w.u32(5).u16(0x020C).u16(bottom - top).u16(right - left);     // set window extent
  w.u32(3).u16(0x0000);                                         // end of metafile
  return std::move(w.bytes());
}

// An enhanced metafile with the frame in 0.01 mm.
inline std::vector<std::uint8_t> makeEmf(int frameLeft, int frameTop, int frameRight, int frameBottom) {
  const std::uint32_t total = 88 + 12 + 20;
  metafile_detail::LittleEndian w;
  w.u32(1).u32(88);
  w.u32(0).u32(0).u32(99).u32(49);  // bounds in device pixels
  w.u32(frameLeft).u32(frameTop).u32(frameRight).u32(frameBottom);
  w.u32(0x464D4520).u32(0x10000).u32(total).u32(3).u16(1).u16(0);
  w.u32(0).u32(0).u32(0);                    // no description, no palette
  w.u32(1920).u32(1080).u32(508).u32(286);   // reference device in pixels and millimetres
  w.u32(17).u32(12).u32(1);                  // set map mode
  w.u32(14).u32(20).u32(0).u32(16).u32(20);  // end of file
  return std::move(w.bytes());
}

}  // namespace tx::testing
