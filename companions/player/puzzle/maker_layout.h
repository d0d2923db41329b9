#pragma once
// "Make your own puzzle": every puzzle carries the maker that made it
// (tx.exe) with what the maker looks up beside itself: the player (the head
// of this very file, "runtime.dll"), the stub ("rozuri32.bin"), the applet,
// the web player, the help page and the example picture. Laid out in a
// folder of the user's own, they are a working maker, laid out as an
// installed one is:
//
//   maker/                       (Windows: every file here)
//     tx.exe                     the maker that is started
//     puzzle.class  puzzle.js  puzinstruct.html  example.jpg
//     maker.version              written last: the version laid out
//     linux/                     (Linux: the companions of Linux puzzles)
//       runtime.dll  RozURI32.bin  rozuri32.bin  tx.exe
//
// The folders of the lay-out (maker/ and linux/) must be folders, not links:
// a link is never written through, the lay-out is refused instead and what
// the link leads to stays as it is. (A link in place of a file is replaced
// by the file, never followed.)
//
// Each file is written beside its target and renamed over it, and only
// when what is there differs; then every file is read back and compared,
// and only then is the version stamp written. A stamp naming a newer
// version than this player's means a newer maker is there: it is kept as it
// is and started. The stamp is removed before the first file changes, so
// a lay-out cut short is done again the next time.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/container.h"

namespace tx::player {

inline constexpr std::string_view kMakerStamp = "maker.version";

// One file of the maker's folder: the carried member it comes from (by file
// name; empty for the player, the head of the container) and its place in
// the folder ('/' between folders).
struct MakerFile {
  std::string_view member;
  std::string_view target;
  bool needed;   // the maker cannot make every kind of puzzle without it
  bool program;  // it runs
};

// This system's lay-out (maker_files_linux.cpp, maker_files_windows.cpp);
// the first file is the maker to start.
std::span<const MakerFile> makerFiles();

// What a program of this system starts with: a maker carried for another
// system is not laid out.
#ifdef _WIN32
inline constexpr std::string_view kMakerProgramMagic = "MZ";
#else
inline constexpr std::string_view kMakerProgramMagic = "\x7f" "ELF";
#endif

// The maker's folder: `dataFolder` (see progressFolder) and "maker".
std::string makerFolder(const std::string& dataFolder);

// Compares dotted version numbers part by part ("0.10" is newer than
// "0.9"; a missing part counts as 0). Below zero when `a` is older.
int compareVersions(std::string_view a, std::string_view b);

struct MakerLayout {
  enum class Outcome {
    LaidOut,      // written (or found whole already) and checked
    NewerKept,    // a newer maker was there and is left as it is
    NotCarried,   // the puzzle carries no maker
    OtherSystem,  // the maker carried runs on another system
    Failed,       // a file could not be written or did not read back whole
  };
  Outcome outcome = Outcome::Failed;
  std::string program;               // the maker to start, when there is one
  std::vector<std::string> missing;  // needed files the puzzle does not carry (full paths)
  int written = 0;                   // files written this time
  std::string problem;               // why not, for Failed
};

// Lays out the maker carried by `container` in `folder`, for the maker of
// `version` (this player's own).
MakerLayout layOutMaker(const Container& container, const std::string& folder, std::string_view version);

// The message for a needed file the maker will not find, in the maker's own
// words for it ("File Not Found").
inline constexpr std::string_view kFileNotFoundCaption = "File Not Found";
std::string fileNotFoundText(const std::string& path);

}  // namespace tx::player
