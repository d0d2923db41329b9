#include "puzzle/page.h"

#include <algorithm>
#include <charconv>

#include "puzzle/text.h"

namespace tx::player {

namespace {

struct NamedReference {
  std::string_view name;
  char value;
};
constexpr NamedReference kNamedReferences[] = {
    {"amp", '&'}, {"quot", '"'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}};

// Decodes the reference that starts with "&" at `text[0]`; returns the number
// of bytes it used, or 0 when it is not a reference.
size_t decodeOne(std::string_view text, std::string& out) {
  // A reference is short: looking no further than its longest form keeps a
  // value full of bare "&" linear.
  constexpr size_t kLongestReference = 10;
  size_t semicolon = text.substr(0, kLongestReference + 1).find(';');
  if (semicolon == std::string_view::npos || semicolon < 2) return 0;
  std::string_view body = text.substr(1, semicolon - 1);
  if (body[0] == '#') {
    bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    std::string_view digits = body.substr(hex ? 2 : 1);
    std::uint32_t cp = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || cp == 0) return 0;
    if (cp < 256)
      out += static_cast<char>(cp);
    else
      appendUtf8(out, static_cast<char32_t>(cp));
    return semicolon + 1;
  }
  for (const auto& ref : kNamedReferences)
    if (equalsIgnoringCaseAZ(body, ref.name)) {
      out += ref.value;
      return semicolon + 1;
    }
  return 0;
}

// Position of `needle` in `hay` from `from` on, ignoring the case of A to Z.
size_t findIgnoringCase(std::string_view hay, std::string_view needle, size_t from = 0) {
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= hay.size(); ++i)
    if (equalsIgnoringCaseAZ(hay.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// After `attribute` (e.g. "name"), blanks, "=", blanks and a double quote:
// the position just past that quote, or npos.
size_t valueStart(std::string_view tag, std::string_view attribute) {
  for (size_t at = findIgnoringCase(tag, attribute); at != std::string_view::npos;
       at = findIgnoringCase(tag, attribute, at + 1)) {
    if (at > 0 && !isBlank(tag[at - 1])) continue;
    size_t i = at + attribute.size();
    while (i < tag.size() && isBlank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && isBlank(tag[i])) ++i;
    if (i < tag.size() && tag[i] == '"') return i + 1;
  }
  return std::string_view::npos;
}

// The value of an attribute of the first applet tag, as written between
// double quotes and decoded; empty when there is no such attribute. The
// maker writes the tag over several lines, so any white space may stand
// before an attribute.
std::string appletAttribute(std::string_view page, std::string_view attribute) {
  const size_t open = findIgnoringCase(page, "<applet");
  if (open == std::string_view::npos) return {};
  const size_t close = page.find('>', open);
  const std::string_view tag = page.substr(open, close == std::string_view::npos ? page.npos : close - open);
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (size_t at = findIgnoringCase(tag, attribute); at != std::string_view::npos;
       at = findIgnoringCase(tag, attribute, at + 1)) {
    size_t i = at + attribute.size();
    if (!space(tag[at - 1])) continue;
    while (i < tag.size() && space(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && space(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '"') continue;
    const size_t end = tag.find('"', i + 1);
    if (end == std::string_view::npos) return {};
    return decodeCharacterReferences(tag.substr(i + 1, end - i - 1));
  }
  return {};
}

std::string trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

int countParam(const std::map<std::string, std::string>& params, const std::string& name, int max) {
  auto it = params.find(name);
  if (it == params.end()) throw PageError("the puzzle page has no \"" + name + "\" setting");
  std::string text = trimmed(it->second);
  long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec == std::errc::invalid_argument || end != text.data() + text.size())
    throw PageError("the puzzle page's \"" + name + "\" setting is not a number: " + it->second);
  if (ec == std::errc::result_out_of_range) value = text[0] == '-' ? 1 : max;
  return static_cast<int>(std::clamp<long>(value, 1, max));
}

}  // namespace

std::string decodeCharacterReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      if (size_t used = decodeOne(text.substr(i), out)) {
        i += used;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// Every step looks only forward from where the last one stopped: the line's
// end is found once per line and the next tag once per tag, so a page of
// one long line with many tags is read in one pass.
std::map<std::string, std::string> readParams(std::string_view page) {
  std::map<std::string, std::string> params;
  size_t lineEnd = 0;
  size_t at = findIgnoringCase(page, "<param");
  while (at != std::string_view::npos) {
    if (at >= lineEnd) {
      lineEnd = page.find_first_of("\r\n", at);
      if (lineEnd == std::string_view::npos) lineEnd = page.size();
    }
    const size_t next = findIgnoringCase(page, "<param", at + 1);
    std::string_view tag = page.substr(at, std::min(lineEnd, next) - at);
    at = next;

    size_t nameAt = valueStart(tag, "name");
    size_t valueAt = valueStart(tag, "value");
    if (nameAt == std::string_view::npos || valueAt == std::string_view::npos || valueAt < nameAt) continue;
    size_t nameEnd = tag.find('"', nameAt);
    size_t close = tag.rfind('>');
    if (nameEnd == std::string_view::npos || nameEnd > valueAt || close == std::string_view::npos ||
        close < valueAt)
      continue;
    size_t valueEnd = tag.rfind('"', close);
    if (valueEnd == std::string_view::npos || valueEnd < valueAt) continue;

    std::string name = lowerAZ(tag.substr(nameAt, nameEnd - nameAt));
    params.try_emplace(name, decodeCharacterReferences(tag.substr(valueAt, valueEnd - valueAt)));
  }
  return params;
}

PuzzleSettings settingsFromPage(std::string_view page) {
  auto params = readParams(page);
  auto text = [&](const std::string& name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
  };
  PuzzleSettings s;
  s.picture = text("picture");
  if (s.picture.empty()) throw PageError("the puzzle page names no picture");
  s.columns = countParam(params, "columns", kMaxColumns);
  s.rows = countParam(params, "rows", kMaxRows);
  s.thumbnails = trimmed(text("thumb")) != "0";
  s.prescramble = trimmed(text("prescramble")) == "1";
  s.completion = text("goto");
  s.title = text("title");
  s.sound = text("sound");
  s.loopSound = trimmed(text("loop")) == "1";
  s.opening = text("opening");
  s.appletWidth = appletAttribute(page, "width");
  s.appletHeight = appletAttribute(page, "height");
  return s;
}


}  // namespace tx::player
