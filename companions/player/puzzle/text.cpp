/*
 * Byte-level text helpers: case folding and comparison of A to Z only, the file-name part of a
 * path, UTF-8 encoding of one code point, and page text turned into UTF-8 for display. displayText
 * first checks the whole text with isValidUtf8; only when that fails does it re-read every byte as
 * Windows-1252 through kCp1252High and appendUtf8.
 */
#include "puzzle/text.h"

#include <array>

namespace tx::player {

namespace {

char foldAZ(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    // Lead bytes decide the sequence length; 0x80 to 0xC1 and 0xF5 up are refused as leads.
    if (lead < 0x80) extra = 0;
    else if (lead >= 0xC2 && lead <= 0xDF) extra = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3;
    else return false;
    // Refuses a sequence whose continuation bytes would run past the end, so a lone 0xC3 at the
    // end fails.
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

// Windows-1252 code points for the bytes 0x80 to 0x9F; 0 marks the five unassigned ones.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

}  // namespace

std::string lowerAZ(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = foldAZ(c);
  return out;
}

bool equalsIgnoringCaseAZ(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldAZ(a[i]) != foldAZ(b[i])) return false;
  return true;
}

std::string_view fileNamePart(std::string_view path) {
  // "C:\pics\cat.jpg" gives "cat.jpg", a name without a separator comes back whole, and a trailing
  // separator gives an empty name.
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

void appendUtf8(std::string& out, char32_t cp) {
  // Code points beyond U+10FFFF and UTF-16 surrogates become U+FFFD. U+20AC, for one, is encoded
  // as the three bytes E2 82 AC.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string displayText(std::string_view text) {
  // One invalid sequence anywhere makes the whole text be read as Windows-1252, so the two
  // readings are never mixed in one text.
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    char32_t cp = byte;
    // Bytes below 0x80 and from 0xA0 up keep their value as the code point (0xE9 becomes U+00E9,
    // written as C3 A9); 0x80 to 0x9F go through the table, and an unassigned one shows as '?'.
    if (byte >= 0x80 && byte <= 0x9F) cp = kCp1252High[byte - 0x80] ? kCp1252High[byte - 0x80] : U'?';
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace tx::player
