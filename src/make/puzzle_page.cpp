#include "make/puzzle_page.h"

namespace tx::make {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kWebPageAdvice = "This puzzle plays in a web browser with JavaScript turned on.";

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

std::string relativeAddress(std::string_view fileName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : fileName) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::vector<std::string> noScriptViewLines(const PageSettings& s, std::string_view pictureAttributes,
                                           std::string_view advice) {
  // Only elements that may stand inside the page's paragraph, made blocks by
  // their style. The picture takes the width, and at most 70 % of the
  // screen's height, so the title and the advice stay in sight with it.
  const std::string width = std::to_string(s.width), height = std::to_string(s.height);
  const std::string title = escapeParamValue(s.title);
  std::vector<std::string> lines{"<span class=\"tessellix-noscript\" style=\"display:block;font:16px/1.4 sans-serif;"
                                 "text-align:center\">"};
  if (!s.title.empty()) lines.push_back("<b style=\"display:block;font-size:1.25em;margin:0.3em 0\">" + title + "</b>");
  std::string picture = "<img alt=\"" + title + "\" width=\"" + width + "\" height=\"" + height +
                        "\" style=\"display:block;margin:0 auto;width:100%;height:auto;max-width:calc(70vh * " + width +
                        " / " + height + ")\" ";
  picture += pictureAttributes;
  picture += ">";
  lines.push_back(std::move(picture));
  lines.push_back("<span style=\"display:block;margin:0.5em\">" + std::string(advice) + "</span>");
  lines.push_back("</span>");
  return lines;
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
  if (s.playsInBrowsers) {
    // In a noscript element: a browser that runs the player never parses
    // the view, so never fetches the picture a second time for it.
    line("<noscript>");
    for (const std::string& text : noScriptViewLines(s, "src=\"" + relativeAddress(s.pictureName) + "\"", kWebPageAdvice))
      line(text);
    line("</noscript>");
  }
  line("</applet>");
  if (s.playsInBrowsers) line("<script src=\"puzzle.js\"></script>");
  line("</p>");
  line("");
  line("</body>");
  line("</html>");
  return page;
}

}  // namespace tx::make
