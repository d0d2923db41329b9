/*
 * Builds the closing texts of Make Puzzle by joining strings: the web page, Windows and Both
 * summaries say what to copy where, and the mail page paragraphs are extra paragraphs that come
 * after them. Paragraphs are split by two CR LF pairs. The puzzle system picks the system named in
 * each text. When the one-file page was written, the texts say to copy the program rather than
 * e-mail it, since that page is the file to mail.
 */
#include "make/summaries.h"

namespace tx::make {

namespace {

constexpr const char* kBlankLine = "\r\n\r\n";

// How a program reaches another computer once the one-file page is the file
// to e-mail: mail services refuse programs.
constexpr const char* kCopyWays = " (on a USB stick or through a shared folder)";
// A std::string, so the ternary in windowsSummary yields a std::string on either side; its text is
// "copied (on a USB stick or through a shared folder)".
const std::string kCopied = std::string("copied") + kCopyWays;

// The web summary's list: "puzzle.class, " then each further name and ", ".
std::string webCompanionList(const FileNames& publishToo) {
  // Each name is followed by ", " because the caller then adds the picture and ", and " plus the
  // page: with publishToo {"puzzle.js"} the text reads "copy puzzle.class, puzzle.js, Cat.jpg, and
  // Cat.html".
  std::string list = "puzzle.class, ";
  for (const auto& name : publishToo) list += name + ", ";
  return list;
}

// The Both summaries' list: "puzzle.class and Cat.jpg", or with more files
// "puzzle.class, puzzle.js and Cat.jpg".
std::string alongWith(const std::string& picture, const FileNames& publishToo) {
  // With publishToo empty the loop adds nothing and the result is "puzzle.class and Cat.jpg"; the
  // picture always comes last, after " and ".
  std::string list = "puzzle.class";
  for (const auto& name : publishToo) list += ", " + name;
  return list + " and " + picture;
}

// What a puzzle program needs to run: it is a 64-bit program, for Windows
// 7 or later, or for Linux.
const char* runsOn(package::PuzzleSystem system) {
  // Any system other than Linux is described as Windows.
  return system == package::PuzzleSystem::Linux ? "64-bit Linux" : "64-bit Windows 7 or later";
}

const char* systemName(package::PuzzleSystem system) {
  return system == package::PuzzleSystem::Linux ? "Linux" : "Windows";
}

}  // namespace

std::string webPageSummary(const std::string& picture, const std::string& htmlfile, const FileNames& publishToo) {
  return "HTML page to display puzzle created.  To put the puzzle on "
         "your web site, copy " +
         webCompanionList(publishToo) + picture + ", and " + htmlfile +
         " to your web server.  Make sure capitalization matches." + kBlankLine +
         "You can also copy and paste the contents of " + htmlfile + " into any other html page.";
}

std::string windowsSummary(const std::string& exefile, package::PuzzleSystem system, bool mailPage) {
  return "Puzzle has been created.  " + exefile + " is a stand-alone program file that can be " +
         (mailPage ? kCopied : "copied or e-mailed") + " to any computer running " + runsOn(system) + ".";
}

std::string bothSummary(const std::string& picture, const std::string& htmlfile, const std::string& exefile,
                        const FileNames& publishToo, package::PuzzleSystem system, bool mailPage) {
  // With the mail page, the sentence asks for a copy by USB stick or shared folder and does not
  // offer e-mail.
  const std::string copy = mailPage ? "Copy " + exefile + kCopyWays : "Copy or e-mail " + exefile;
  return std::string("A ") + systemName(system) + " puzzle program, and a puzzle web page have been created. " +
         kBlankLine + copy + " to any other computer running " + runsOn(system) + "." +
         kBlankLine +
         "To put on a web page, copy " + htmlfile + " to your web server, along with " +
         alongWith(picture, publishToo) + ".  You can also paste the contents of " + htmlfile +
         " into any other web page.";
}

std::string readableSize(std::uint64_t bytes) {
  // Below one million bytes the size is rounded up to whole thousands: 0 gives "0 KB", 1 gives "1
  // KB", 850,001 gives "851 KB" and 999,999 gives "1000 KB".
  if (bytes < 1'000'000) return std::to_string((bytes + 999) / 1000) + " KB";
  // From one million bytes on, the size is rounded to the nearest tenth of a million: 2,449,999
  // gives 24 tenths, "2.4 MB", and 2,450,000 gives 25 tenths, "2.5 MB".
  const std::uint64_t tenths = (bytes + 50'000) / 100'000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

std::string mailPageParagraph(const std::string& mailpagefile, std::uint64_t size, bool scaled, bool wholePuzzle) {
  // The paragraph starts with its own blank line, so it is appended straight after a summary.
  // wholePuzzle picks the text that calls the page the whole puzzle; the other text says only that
  // the page was written without the files reported above.
  std::string text =
      std::string(kBlankLine) +
      (wholePuzzle ? "To e-mail the puzzle, attach " + mailpagefile + " (" + readableSize(size) +
                         "): this one file is the whole puzzle, and it plays in any browser, on a computer or a phone."
                   : "The one-file page for e-mail, " + mailpagefile + " (" + readableSize(size) +
                         "), was written from the same settings, without any file reported missing or too large "
                         "above.");
  // The scaling sentence follows after two spaces, within the same paragraph.
  if (scaled)
    text += "  So that mail services carry it, it holds a copy of the picture scaled down to at most 3000 pixels a "
            "side; the other files keep the picture as it is.";
  return text;
}

std::string noMailPageForMetafileParagraph() {
  return std::string(kBlankLine) +
         "No one-file page for e-mail was made: browsers cannot show a WMF or EMF metafile picture.";
}

std::string windowsNotBuiltSummary() { return "The Windows puzzle was not created."; }

// Used for a Both build whose container was not built: the web page stands, so its copy
// instructions are kept.
std::string bothWindowsNotBuiltSummary(const std::string& picture, const std::string& htmlfile,
                                       const FileNames& publishToo) {
  return std::string("A puzzle web page has been created.  The Windows puzzle was not created.") + kBlankLine +
         "To put on a web page, copy " + htmlfile + " to your web server, along with " +
         alongWith(picture, publishToo) + ".  You can also paste the contents of " + htmlfile +
         " into any other web page.";
}

}  // namespace tx::make
