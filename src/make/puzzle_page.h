#pragma once
// The puzzle page: an HTML page whose applet tag names "puzzle.class",
// sized to the picture, with one param per setting. It is the one settings
// format of both kinds of puzzle: a browser hands the params to the applet,
// and the puzzle player of a Windows puzzle reads them from the page packed
// as its first member.
#include <string>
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

// A param value as it stands between double quotes: "&", "\"", "<" and ">"
// become character references, and so do control characters such as a line
// break (as "&#10;"), so any typed text keeps the page intact and reaches the
// reader exactly as typed.
std::string escapeParamValue(const std::string& value);

}  // namespace tx::make
