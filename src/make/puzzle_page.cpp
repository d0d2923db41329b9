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

std::vector<std::string> appletParamLines(const PageSettings& s) {
  std::vector<std::string> lines;
  const auto line = [&lines](std::string text) { lines.push_back(std::move(text)); };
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
  return lines;
}

std::string puzzlePageText(const PageSettings& s) {
  std::string page;
  const auto line = [&page](const std::string& text) { page += text + kLineEnd; };
  // A page that loads puzzle.js declares itself: standards mode, so the
  // browser lays it out as today's pages are; UTF-8, the encoding of every
  // typed text, so a picture or title of any language arrives intact; and a
  // viewport, so a phone lays it out for its own width. The applet-only page
  // keeps the old form that its readers know.
  if (s.playsInBrowsers) line("<!DOCTYPE html>");
  line("<html>");
  line("<head>");
  if (s.playsInBrowsers) {
    line("<meta charset=\"utf-8\">");
    line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  }
  line("</head>");
  line("<body>");
  line("");
  line("<p align=\"center\">");
  line("<applet code=\"puzzle.class\"");
  line("width=\"" + std::to_string(s.width) + "\"");
  line("height=\"" + std::to_string(s.height) + "\">");
  for (const std::string& text : appletParamLines(s)) line(text);
  line("</applet>");
  if (s.playsInBrowsers) line("<script src=\"puzzle.js\"></script>");
  line("</p>");
  line("");
  line("</body>");
  line("</html>");
  return page;
}

}  // namespace tx::make
