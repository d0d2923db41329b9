#pragma once
// The puzzle container: a copy of the player template "runtime.dll" with
// the puzzle's files appended, then a member table and the trailer
// 6A 6A 6A 6A. The player finds its files from the end of its own file: the
// four bytes before the trailer hold where the table starts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/container_format.h"
#include "package/companions.h"
#include "platform/platform.h"

namespace tx::package {

// One member table entry: the path as given (cut to 255 bytes) and where
// the member's bytes lie in the container.
struct MemberRecord {
  std::string name;
  std::int32_t start = 0;
  std::int32_t end = 0;
};

// What a container is made of, read from the main window and the options
// dialog when the build starts.
struct ContainerInputs {
  std::string tempexefile;    // where the container is written
  std::string picture;        // the picture box text
  std::string opening;        // the options' texts, as typed
  std::string completion;
  std::string sound;
  std::string programFolder;  // ends in a separator
  PuzzleSystem system = PuzzleSystem::Windows;  // whose player and stub to pack
};

// The container's first member: the page of this build, made in memory,
// under the path it is published at. The file at that path is never read:
// it may be an older page the user kept, or a link to anything.
struct PageMember {
  std::string path;
  std::string_view text;
};

// Builds the container at `inputs.tempexefile` with the page as its first
// member. Each missing member file is reported in its own box and the build
// goes on; the result is true only when runtime.dll was copied, every member
// asked for existed, and every read and write of the container succeeded.
// A container that cannot be written, from the copy of runtime.dll on, is
// reported as "Puzzle Not Built".
bool buildcontainer(platform::Platform& platform, const ContainerInputs& inputs, const PageMember& page);

// The bytes of one member table entry: n, the name, start, end.
std::vector<std::uint8_t> memberTableEntry(const MemberRecord& record);

inline constexpr std::uint8_t kTrailerByte = formats::container::kTrailerByte;
inline constexpr std::size_t kMaxMemberName = formats::container::kMaxMemberName;

}  // namespace tx::package
