#pragma once
// Reading a puzzle program file: the program's own bytes, then the members
// one after another, then the member table and the four trailer bytes 6A.
// The four bytes before the trailer hold the table's start, which is also
// the end of the last member. Each table entry is: a name length byte n,
// n name bytes, a signed 32-bit start and a signed 32-bit end (little-endian).
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/container_format.h"

namespace tx::player {

struct Member {
  std::string name;  // the path it had when the puzzle was made
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t size() const { return end - start; }
};

class ContainerError : public std::runtime_error {
 public:
  enum class Kind { Unreadable, NoTrailer, DamagedTable };
  ContainerError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

inline constexpr std::uint8_t kTrailerByte = formats::container::kTrailerByte;
inline constexpr size_t kTrailerSize = formats::container::kTrailerSize;

// Parses the bytes between the table start and the trailer. Every entry
// must lie inside the file before the table, and the members must follow one
// another without gaps up to the table, as the maker writes them.
std::vector<Member> parseMemberTable(std::span<const std::uint8_t> table, std::int64_t tableStart);

// A puzzle program file opened for reading its members.
class Container {
 public:
  // Reads the trailer and the member table; throws ContainerError. The path
  // is UTF-8 (std::filesystem would bring the C++ library's whole locale
  // machinery into the Windows player).
  explicit Container(const std::string& path);
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  const std::vector<Member>& members() const { return members_; }
  // The member's bytes; throws ContainerError when they cannot be read.
  std::vector<std::uint8_t> read(const Member& member) const;
  // Up to `into.size()` bytes of the member from `offset` on, fewer at its
  // end; the count read. Throws ContainerError when they cannot be read.
  std::size_t readPart(const Member& member, std::int64_t offset, std::span<std::uint8_t> into) const;

 private:
  void readTable();
  void readAt(std::int64_t offset, std::span<std::uint8_t> into) const;

  std::string path_;
  // C's streams serve both players (a wide path on Windows) without pulling
  // iostreams and their locales into every puzzle.
  std::FILE* file_ = nullptr;
  std::int64_t fileSize_ = 0;
  std::vector<Member> members_;
};

// The member whose file-name part equals that of `wanted`, ignoring the
// case of A to Z. A member whose whole name equals `wanted` is preferred,
// so that two files of one name from different folders are told apart.
// The first member (the page) is never a match. Null when none matches.
const Member* findMemberByFileName(const std::vector<Member>& members, std::string_view wanted);

}  // namespace tx::player
