#pragma once
// The one-file page for e-mail: a single HTML5 document that plays the
// puzzle with nothing beside it. Mail services refuse programs and scripts
// as attachments, and a web page puzzle is several files; this page carries
// puzzle.js inline and the picture, the opening and completion pictures and
// the sound as data: addresses, so a friend can open it from a mail
// attachment, a download folder or a USB stick, by file:// or over HTTP.
//
// Its params name the carried files by file name, exactly as the page
// beside the other files does; puzzle.js finds each carried file by that
// name before it would ask for a file beside the page. No path of the
// maker's machine is written into it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "make/puzzle_page.h"
#include "platform/files.h"

namespace tx::make {

// A file the page carries: its file name as the params name it, its media
// type, and its bytes.
struct CarriedFile {
  std::string name;
  std::string type;
  std::string bytes;
};

// The document's bytes. `settings` name the carried files by file name; the
// completion, when it is a web address, stays an address. The first file is
// the picture, which the page also shows where no script runs.
std::string mailPageText(const PageSettings& settings, std::string_view puzzleScript,
                         std::span<const CarriedFile> files);

// Mail services cap a message at about 20 to 25 MB, and mail's encoding of
// an attachment adds a third: a page above this size is built from a
// smaller copy of the picture.
inline constexpr std::uint64_t kMailPageLimit = 15'000'000;
// The longest side of that copy, in pixels.
inline constexpr int kMailPictureSide = 3000;

// What the page needs: the page's settings with the options' texts as typed
// (the opening, completion and sound are paths, or a web address for the
// completion), and the picture's path.
struct MailPageRequest {
  std::string path;           // where the page goes
  PageSettings page;
  std::string picture;        // the picture's path
  std::string programFolder;  // where puzzle.js is, ending in a separator
};

struct MailPageOutcome {
  enum class Status {
    Written,
    Metafile,           // browsers cannot show the picture: no page
    PictureUnreadable,  // the picture could not be read for carrying
    NotWritten,         // the page could not be written
  };
  Status status = Status::NotWritten;
  std::uint64_t size = 0;  // of the written page
  bool scaled = false;     // the picture was carried as a smaller JPEG copy
  // For a page that was not written: what went wrong, for the user.
  std::string problem;
};

// Writes the page, beside its target first and then renamed over it, so
// that a failure never leaves a part of a page. The picture, the pages and
// the puzzle program made beside it keep the original picture.
MailPageOutcome writeMailPage(platform::Files& files, const MailPageRequest& request);

// "data:" + type + ";base64," + the bytes in base64.
std::string dataAddress(std::string_view type, std::string_view bytes);

// The file name of the one-file page beside a page or program: "Cat.html" gives "Cat.puzzle.html".
std::string mailPageName(const std::string& output);

}  // namespace tx::make
