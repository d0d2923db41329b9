// A test-only stand-in for the puzzle player: it finds its members the way
// the player does (trailer, table start before it, entries up to the
// trailer) and writes their names, one a line, to the file named by
// TX_MEMBERS_OUT, then its first member (the page) to TX_PAGE_OUT, and its
// own bytes to TX_SELF_OUT (its folder is gone once the stub ends).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "formats/little_endian.h"

namespace {

std::uint32_t u32At(const std::string& bytes, std::size_t at) {
  return tx::formats::readLE32(tx::formats::byteSpan(bytes), at);
}

}  // namespace

int main() {
  std::ifstream self("/proc/self/exe", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  if (bytes.size() < 8 || bytes.substr(bytes.size() - 4) != "jjjj") {
    std::cerr << "member_lister: no member table\n";
    return 3;
  }
  const char* out = std::getenv("TX_MEMBERS_OUT");
  const char* pageOut = std::getenv("TX_PAGE_OUT");
  if (!out) return 4;
  if (const char* selfOut = std::getenv("TX_SELF_OUT")) std::ofstream(selfOut, std::ios::binary) << bytes;
  std::ofstream names(out);
  std::size_t at = u32At(bytes, bytes.size() - 8);
  bool first = true;
  while (at + 9 <= bytes.size() - 4) {
    const std::size_t n = static_cast<unsigned char>(bytes[at]);
    names << bytes.substr(at + 1, n) << "\n";
    if (first && pageOut) {
      const std::uint32_t start = u32At(bytes, at + 1 + n), end = u32At(bytes, at + 5 + n);
      std::ofstream(pageOut, std::ios::binary) << bytes.substr(start, end - start);
    }
    first = false;
    at += n + 9;
  }
  return 0;
}
