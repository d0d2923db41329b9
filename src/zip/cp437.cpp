/*
 * Converts names between UTF-8 and CP437 through one 128-entry table of code points for the bytes
 * 0x80 to 0xFF. Decoding looks each high byte up directly; encoding binary-searches a copy of the
 * table sorted by code point, built once on first use. Bytes below 0x80 map to themselves both
 * ways. Encoding decodes UTF-8 by hand and turns a broken sequence into U+FFFD, which the table
 * lacks, so it becomes '_' like any character CP437 has no byte for.
 */
#include "zip/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace tx::zip {
namespace {

// Unicode code points of the CP437 bytes 0x80 to 0xFF.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// (code point, CP437 byte) for the upper half, sorted by code point.
const std::array<std::pair<char32_t, unsigned char>, 128>& reverseTable() {
  static const auto table = [] {
    std::array<std::pair<char32_t, unsigned char>, 128> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = {kUpperHalf[i], static_cast<unsigned char>(0x80 + i)};
    // Pairs sort by code point first, the order the lower_bound in utf8ToCp437 needs.
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

// Decodes one UTF-8 sequence at `pos`; returns U+FFFD for a broken one.
char32_t nextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The caller keeps pos below text.size(), so the lead byte is always there.
  const unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  // Example: "é" is C3 A9; C3 matches 110xxxxx, giving one extra byte and cp 3, then (3 << 6) |
  // 0x29 = 0xE9.
  if ((lead & 0xE0) == 0xC0) extra = 1, cp = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) extra = 2, cp = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) extra = 3, cp = lead & 0x07;
  else return 0xFFFD;
  for (int i = 0; i < extra; ++i) {
    // A truncated sequence or a byte that is no continuation gives U+FFFD with pos left on that
    // byte, so it is read next as a lead of its own.
    if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(pos++) & 0x3F);
  }
  return cp;
}

// Every code point passed in is below 0x80 or from the table, whose largest is 0x25A0, so three
// bytes always suffice.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string utf8ToCp437(std::string_view utf8) {
  const auto& table = reverseTable();
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = nextCodePoint(utf8, pos);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // Finds the first pair whose code point is not below cp; example: U+00E9 sits at index 2 of
    // the table and so gives byte 0x82.
    const auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, unsigned char>{cp, 0});
    out += (it != table.end() && it->first == cp) ? static_cast<char>(it->second) : '_';
  }
  return out;
}

std::string cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    // Example: byte 0x82 gives U+00E9, appended as C3 A9.
    appendUtf8(out, b < 0x80 ? char32_t{b} : kUpperHalf[b - 0x80]);
  }
  return out;
}

}  // namespace tx::zip
