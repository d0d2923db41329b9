#include "make/puzzle_page.h"

namespace tx::make {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string param(const char* name, const std::string& value) {
  return std::string("<param name=\"") + name + "\" value=\"" + escapeParamValue(value) + "\">";
}

}  // namespace

std::string escapeParamValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        // A line break or other control character would end or garble the
        // tag's line: it travels as a numeric reference instead.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        else
          out += c;
    }
  }
  return out;
}

std::string puzzlePageText(const PageSettings& s) {
  std::string page;
  const auto line = [&page](const std::string& text) { page += text + kLineEnd; };
  line("<html>");
  line("<head>");
  line("</head>");
  line("<body>");
  line("");
  line("<p align=\"center\">");
  line("<applet code=\"puzzle.class\"");
  line("width=\"" + std::to_string(s.width) + "\"");
  line("height=\"" + std::to_string(s.height) + "\">");
  line(param("picture", s.pictureName));
  line(param("columns", std::to_string(s.columns)));
  line(param("rows", std::to_string(s.rows)));
  if (!s.allowThumbnail) line(param("thumb", "0"));
  if (s.prescrambled) line(param("prescramble", "1"));
  line(param("goto", s.completion));
  line(param("title", s.title));
  if (!s.sound.empty()) {
    line(param("sound", s.sound));
    line(param("loop", s.repeatSound ? "1" : "0"));
  }
  if (!s.opening.empty()) line(param("opening", s.opening));
  line("</applet>");
  if (s.playsInBrowsers) line("<script src=\"puzzle.js\"></script>");
  line("</p>");
  line("");
  line("</body>");
  line("</html>");
  return page;
}

}  // namespace tx::make
