#pragma once
// Reading the puzzle page: the settings travel as <param name="..."
// value="..."> tags. The maker writes each value exactly as typed, so a
// value may itself hold a double quote or ">"; a tag therefore runs to the
// end of its line (or to the next <param on the same line), and its value
// to the last double quote before the tag's closing ">".
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tx::player {

class PageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes &amp; &quot; &lt; &gt; &apos; and numeric references (&#65; &#x41;).
// A numeric reference below 256 gives that byte; others give UTF-8.
// Anything that is not a complete reference stays as it is.
std::string decodeCharacterReferences(std::string_view text);

// Every param by its name in lower case (A to Z folded), the first one of a
// name winning; values are decoded.
std::map<std::string, std::string> readParams(std::string_view page);

struct PuzzleSettings {
  std::string picture;
  int columns = 1;
  int rows = 1;
  bool thumbnails = true;
  bool prescramble = false;
  std::string completion;  // the "goto" param: a picture or a web address
  std::string title;
  std::string sound;
  bool loopSound = false;
  std::string opening;
};

inline constexpr int kMaxColumns = 50;
inline constexpr int kMaxRows = 40;

// The settings of a page; throws PageError when it names no picture or its
// columns or rows are not numbers. Counts are kept within 1..50 and 1..40.
PuzzleSettings settingsFromPage(std::string_view page);

// A completion value that holds "http://", "https://" or "www." in any letter
// case is a web address, not a file.
bool isWebAddress(std::string_view text);

}  // namespace tx::player
