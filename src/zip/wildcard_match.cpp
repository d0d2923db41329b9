#include "zip/wildcard_match.h"

namespace tx::zip {
namespace {

// Matches one character against the set that starts after "<" at `p`;
// moves `p` past the closing ">". An unclosed set matches nothing.
bool matchSet(std::string_view pattern, std::size_t& p, char c) {
  bool negate = false;
  if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
    negate = true;
    ++p;
  }
  bool found = false;
  bool closed = false;
  while (p < pattern.size()) {
    const char first = pattern[p++];
    if (first == '>') {
      closed = true;
      break;
    }
    if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != '>') {
      const char last = pattern[p + 1];
      p += 2;
      if (static_cast<unsigned char>(first) <= static_cast<unsigned char>(c) &&
          static_cast<unsigned char>(c) <= static_cast<unsigned char>(last))
        found = true;
    } else if (first == c) {
      found = true;
    }
  }
  return closed && (found != negate);
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  // Where to resume after the last "*": the pattern after it and the text
  // position it has swallowed up to.
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starT = t;
      continue;
    }
    if (p < pattern.size()) {
      std::size_t next = p + 1;
      bool ok = false;
      if (pattern[p] == '?') ok = true;
      else if (pattern[p] == '<') ok = matchSet(pattern, next, text[t]);
      else ok = pattern[p] == text[t];
      if (ok) {
        p = next;
        ++t;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    p = starP;
    t = ++starT;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace tx::zip
