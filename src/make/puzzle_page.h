#pragma once
// The puzzle page: an HTML page whose applet tag names "puzzle.class",
// sized to the picture, with one param per setting. It is the one settings
// format of both kinds of puzzle: a browser hands the params to the applet,
// and the puzzle player of a Windows puzzle reads them from the page packed
// as its first member.
#include <string>
#include <string_view>
#include <vector>

namespace tx::make {

struct PageSettings {
  int width = 0, height = 0;   // of the picture
  std::string pictureName;     // file-name part of the picture path
  int columns = 4, rows = 3;
  bool allowThumbnail = true;
  bool prescrambled = false;
  std::string completion;      // goto: picture or web address
  std::string title;
  std::string sound;
  bool repeatSound = false;
  std::string opening;
  bool playsInBrowsers = false;  // the page also loads puzzle.js
};

// The page's bytes, UTF-8 on every system: every line ends in CR LF;
// optional lines appear only when their setting asks for them. A page that
// plays in today's browsers also opens with a document type line, a UTF-8
// declaration and a viewport line.
std::string puzzlePageText(const PageSettings& settings);

// The applet's param lines, one per setting in the fixed order, each
// without its line end: the one list of params that the puzzle page and
// the one-file page both carry.
std::vector<std::string> appletParamLines(const PageSettings& settings);

// The view that a browser shows where no script runs (a mail app's
// preview, a browser with scripts off): the title, the picture fitted to
// the screen and `advice`, a sentence or two on where the puzzle plays. Its
// lines stand inside the applet tag after the params, as the tag's fallback
// content, so the player hides them with the tag when the puzzle starts.
// `pictureAttributes` end the picture's img tag: at least its src.
std::vector<std::string> noScriptViewLines(const PageSettings& settings, std::string_view pictureAttributes,
                                           std::string_view advice);

// A file name as a relative address that names that file beside the page:
// every byte but letters, digits and "-._~" as %XX, so "%", ":", "\", "#"
// and "?" stay parts of the name.
std::string relativeAddress(std::string_view fileName);

// A param value as it stands between double quotes: "&", "\"", "<" and ">"
// become character references, and so do control characters such as a line
// break (as "&#10;"), so any typed text keeps the page intact and reaches the
// reader exactly as typed.
std::string escapeParamValue(const std::string& value);

}  // namespace tx::make
