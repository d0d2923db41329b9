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

#include "formats/puzzle_rules.h"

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
  // The applet tag's width and height as written: the picture's size on a
  // page the maker made. Read only to seed the cut (see cutSeedText).
  std::string appletWidth, appletHeight;
};

// The limits and the web-address rule are the game's shared rules.
using formats::isWebAddress;
using formats::kMaxColumns;
using formats::kMaxRows;

// The settings of a page; throws PageError when it names no picture or its
// columns or rows are not numbers. Counts are kept within the rules' limits.
PuzzleSettings settingsFromPage(std::string_view page);

}  // namespace tx::player
