#pragma once
// The rules of the game that the maker and every player share: how many
// pieces a puzzle may have, what counts as a web address and how a browser
// is handed one, the table the pieces lie on, when a dropped piece snaps,
// how long the solved picture stays, when a game is saved, how far the view
// zooms, how small a cell may be, how the pieces are scattered, and what
// seeds the cut. The web player (puzzle.js) holds the same values in RULES,
// and its tests compare them with the ones printed from this header. The
// rules of play built on them are written in companions/player/model/game.h.
#include <cstdint>
#include <string>
#include <string_view>

namespace tx::formats {

// Columns and rows: typed counts are kept within 1..kMaxColumns, 1..kMaxRows.
inline constexpr int kMaxColumns = 50;
inline constexpr int kMaxRows = 40;

// The table is centred on the board, of the view's shape and this many times
// the board's area, and grown on an axis where the free ring around the
// board would be narrower than this many cells.
inline constexpr double kTableToBoardArea = 2.5;
inline constexpr double kLeastRingInCells = 1.5;

// A dropped group joins a neighbour (or snaps home) when it lies within
// max(kSnapScreenPixels, kSnapPieceFraction x the piece as drawn) of where
// it belongs: easy to hit when zoomed out, still exact when zoomed in.
inline constexpr double kSnapScreenPixels = 10;
inline constexpr double kSnapPieceFraction = 0.2;

// How long the solved picture stays before the completion picture or
// address, and how long after the last change the game is saved.
inline constexpr double kSolvedSeconds = 2.5;
inline constexpr double kSaveDelaySeconds = 1.0;

// The view: a wheel notch or a zoom key zooms by kZoomStep; the largest
// scale is the larger of kLeastLargestScale and the one that shows a cell
// kLargestCellOnScreen pixels wide (and never less than the whole table).
inline constexpr double kZoomStep = 1.25;
inline constexpr double kLeastLargestScale = 4;
inline constexpr double kLargestCellOnScreen = 160;

// The columns and rows are cut down where a cell would be narrower or lower
// than this many pixels, so that every piece can be seen and taken.
inline constexpr int kSmallestCell = 6;

// The scatter: each piece takes the first of kScatterDraws random spots
// that keeps it off the board. A game's first scatter and every start over
// after it draw from their own stream of the cut's seed, so the same
// puzzle scatters alike in every player and each start over differently.
inline constexpr int kScatterDraws = 50;
inline constexpr std::uint64_t kScatterStream = 0x5CA77E4ED5EEDull;
inline constexpr std::uint64_t kRestartStream = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t scatterSeed(std::uint64_t cutSeed, int restarts) {
  return cutSeed ^ kScatterStream ^ (static_cast<std::uint64_t>(restarts) * kRestartStream);
}

inline std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// A completion value is a web address when its text holds "http://",
// "https://" or "www." anywhere, in any letter case; otherwise it names a
// picture packed with the puzzle.
inline bool isWebAddress(std::string_view text) {
  const std::string lower = lowerAscii(text);
  for (const char* marker : {"http://", "https://", "www."})
    if (lower.find(marker) != std::string::npos) return true;
  return false;
}

// A web address as a browser should get it: from its "http://" or
// "https://" on, and one without a scheme ("www.example.com") is given
// "http://".
inline std::string browserAddress(const std::string& address) {
  const std::string lower = lowerAscii(address);
  if (lower.starts_with("http://") || lower.starts_with("https://")) return address;
  size_t web = lower.find("http://");
  if (web == std::string::npos) web = lower.find("https://");
  if (web != std::string::npos) return address.substr(web);
  return "http://" + address;
}

// The text whose 64-bit FNV-1a hash seeds the cut, the same in every player
// of one puzzle: the picture param, the columns and rows as read (after
// clamping), and the applet's width and height attributes, which the maker
// writes as the picture's size. Nothing of the page's other bytes or of the
// picture's address enters it, so the page, its program and Test Puzzle cut
// alike.
inline std::string cutSeedText(std::string_view picture, int columns, int rows, std::string_view width,
                               std::string_view height) {
  std::string text(picture);
  for (const std::string& part :
       {std::to_string(columns), std::to_string(rows), std::string(width), std::string(height)})
    text += "\n" + part;
  return text;
}

inline std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = 0xCBF29CE484222325ull) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

}  // namespace tx::formats
