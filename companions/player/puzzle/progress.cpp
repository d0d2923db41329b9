/*
 * Writes and reads the saved-game text that progress.h lays out, moves saved positions onto a
 * board of another size, and finds, names, reads and writes the save file. formatProgress emits
 * the lines in the order parseProgress demands: magic, puzzle, grid, board, elapsed, order, one
 * piece line per piece, then end. parseProgress walks those lines with the Line word reader and
 * the numbers helper, and refuses the whole text at the first line that does not fit, leaving the
 * reason in `why`. rescaleProgress divides by the saved board size and indexes by columns, which
 * parseProgress has checked are at least 1.
 */
#include "puzzle/progress.h"

#include "model/cut.h"
#include "system/small_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace tx::player {

namespace {

constexpr std::string_view kMagic = "tessellix progress 1";
// Texts larger than this (1 MiB) are not read as saves.
constexpr std::size_t kLargestFile = 1 << 20;
// Positions further out than this are no positions of a real game.
constexpr std::int64_t kFarthest = 1 << 24;

// The words of one line, read one after another.
class Line {
 public:
  explicit Line(std::string_view text) : text_(text) {}
  // Skips the spaces before a word, then takes bytes up to the next space or the end of the line.
  // Only the space character separates words, so a tab stays inside a word. At the end of the line
  // the result is an empty view.
  std::string_view word() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ' ') ++at_;
    return text_.substr(start, at_ - start);
  }
  // Accepts only a word that is wholly a decimal integer that fits in int64: "-64" passes, while
  // an empty word, "+5" and "12x" fail.
  bool number(std::int64_t& value) {
    std::string_view w = word();
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
    return !w.empty() && ec == std::errc() && end == w.data() + w.size();
  }
  // True when only spaces remain, so a caller can refuse a line that carries an extra word.
  bool done() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    return at_ == text_.size();
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// Splits at each '\n' and drops the newline. A text ending in "\n" yields no empty last line, so
// the "end\n" that formatProgress writes comes back as a last line of "end".
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Reads "<keyword> n1 n2 ..." into `values`, each within [low, high].
bool numbers(std::string_view text, std::string_view keyword, std::vector<std::int64_t>& values, size_t count,
             std::int64_t low, std::int64_t high) {
  Line line(text);
  if (line.word() != keyword) return false;
  // Sized to exactly `count`, so callers can index v[0] to v[count - 1] even when an earlier call
  // left it longer.
  values.assign(count, 0);
  for (auto& v : values)
    if (!line.number(v) || v < low || v > high) return false;
  return line.done();
}

}  // namespace

std::string formatProgress(const Progress& p) {
  // Built by hand: a string stream would bring the C++ library's locale
  // machinery into the Windows player.
  auto number = [](std::int64_t value) { return std::to_string(value); };
  char key[17];
  // Sixteen zero-padded lower-case hex digits and the terminating zero fill the 17 bytes;
  // parseProgress insists on exactly 16 digits.
  std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(p.key));
  std::string out = std::string(kMagic) + "\npuzzle " + key + "\ngrid " + number(p.columns) + " " + number(p.rows) +
                    "\nboard " + number(p.boardWidth) + " " + number(p.boardHeight) + "\nelapsed " +
                    number(p.elapsedMs) + "\norder";
  // Bottom of the stack first; an empty stack leaves the bare word "order".
  for (int piece : p.stack) out += " " + number(piece);
  out += "\n";
  // Each piece line starts with its index, which parseProgress checks against the line's position.
  for (size_t i = 0; i < p.pieces.size(); ++i) {
    const PieceState& s = p.pieces[i];
    out += "piece " + number(static_cast<std::int64_t>(i)) + " " + number(s.group) + " " + number(s.position.x) + " " +
           number(s.position.y) + " " + (s.placed ? "1" : "0") + "\n";
  }
  out += "end\n";
  return out;
}

std::optional<Progress> parseProgress(std::string_view text, std::string& why) {
  auto refuse = [&](const std::string& reason) -> std::optional<Progress> {
    why = reason;
    return std::nullopt;
  };
  std::vector<std::string_view> lines = linesOf(text);
  // The magic, puzzle, grid, board, elapsed and order lines and the end make seven lines before
  // any piece line is counted.
  if (lines.size() < 7 || lines[0] != kMagic) return refuse("it is not a saved game");
  Progress p;
  std::vector<std::int64_t> v;
  {
    Line line(lines[1]);
    std::string_view word = line.word(), key = line.word();
    // Base 16 also takes upper-case digits. With the length check, the key must be exactly 16 hex
    // digits with nothing after them on the line.
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), p.key, 16);
    if (word != "puzzle" || key.size() != 16 || ec != std::errc() || end != key.data() + key.size() || !line.done())
      return refuse("its puzzle line is damaged");
  }
  // Both counts run from 1 to 1000, so count below is at most 1,000,000 and fits an int.
  if (!numbers(lines[2], "grid", v, 2, 1, 1000)) return refuse("its grid line is damaged");
  p.columns = static_cast<int>(v[0]);
  p.rows = static_cast<int>(v[1]);
  if (!numbers(lines[3], "board", v, 2, 1, kFarthest)) return refuse("its board line is damaged");
  p.boardWidth = static_cast<int>(v[0]);
  p.boardHeight = static_cast<int>(v[1]);
  if (!numbers(lines[4], "elapsed", v, 1, 0, std::int64_t{1} << 50)) return refuse("its elapsed line is damaged");
  p.elapsedMs = v[0];
  const int count = p.columns * p.rows;
  // The save has one line per piece: grid 4 3 gives 12 pieces, 19 lines, the last of them "end".
  if (lines.size() != 7 + static_cast<size_t>(count) || lines.back() != "end")
    return refuse("it does not hold one line per piece and an end");
  // count values, each a piece index; with the duplicate check below, the order must name every
  // piece exactly once.
  if (!numbers(lines[5], "order", v, count, 0, count - 1)) return refuse("its order line is damaged");
  p.stack.assign(v.begin(), v.end());
  if (std::set<int>(p.stack.begin(), p.stack.end()).size() != p.stack.size())
    return refuse("its order names a piece twice");
  for (int i = 0; i < count; ++i) {
    // A piece line holds its own index, a group that is a piece index, x and y within plus or
    // minus kFarthest, and placed as 0 or 1. "piece 0 3 120 -64 0" gives group 3 at (120, -64),
    // loose.
    if (!numbers(lines[6 + i], "piece", v, 5, -kFarthest, kFarthest) || v[0] != i || v[1] < 0 || v[1] >= count ||
        (v[4] != 0 && v[4] != 1))
      return refuse("the line of piece " + std::to_string(i) + " is damaged");
    p.pieces.push_back({static_cast<int>(v[1]), {static_cast<int>(v[2]), static_cast<int>(v[3])}, v[4] == 1});
  }
  return p;
}

void rescaleProgress(Progress& p, int boardWidth, int boardHeight) {
  if (p.boardWidth == boardWidth && p.boardHeight == boardHeight) return;
  // A save of a 640 x 480 board moved onto a 1280 x 960 board gives sx = sy = 2.
  const double sx = double(boardWidth) / p.boardWidth, sy = double(boardHeight) / p.boardHeight;
  for (size_t i = 0; i < p.pieces.size(); ++i) {
    // Pieces are numbered row by row: with 4 columns, piece 6 sits in column 2 of row 1.
    const int column = static_cast<int>(i) % p.columns, row = static_cast<int>(i) / p.columns;
    Point& at = p.pieces[i].position;
    // Offsets from home are the same for a whole group, so each is scaled
    // alike. A far offset grown on a larger board is held where a save may
    // still hold it: the bounds are the same for every piece, so a group
    // stays whole, and the next save reads back.
    const double dx = at.x - gridLine(column, p.boardWidth, p.columns);
    const double dy = at.y - gridLine(row, p.boardHeight, p.rows);
    const auto offset = [](double scaled, int board) {
      // Rounded to the nearest pixel, then clamped to the range from -kFarthest to kFarthest minus
      // the board size.
      return static_cast<int>(std::clamp<double>(std::round(scaled), -kFarthest, kFarthest - board));
    };
    at = {gridLine(column, boardWidth, p.columns) + offset(dx * sx, boardWidth),
          gridLine(row, boardHeight, p.rows) + offset(dy * sy, boardHeight)};
  }
  p.boardWidth = boardWidth;
  p.boardHeight = boardHeight;
}

std::string progressFolder(const ProgressEnvironment& e) {
  // On Windows only %LOCALAPPDATA% is looked at; when it is empty, so is the folder.
  if (e.windows) return e.localAppData.empty() ? std::string() : joinPath(e.localAppData, "Tessellix", '\\');
  // A relative $XDG_DATA_HOME is invalid and is ignored.
  if (!e.xdgDataHome.empty() && e.xdgDataHome.front() == '/') return joinPath(e.xdgDataHome, "tessellix", '/');
  if (e.home.empty()) return {};
  return joinPath(e.home, ".local/share/tessellix", '/');
}

std::string progressFileName(std::uint64_t key) {
  char name[32];
  // The same 16-digit form as the puzzle line, so a key of 0x1f gives "000000000000001f.save".
  std::snprintf(name, sizeof name, "%016llx.save", static_cast<unsigned long long>(key));
  return name;
}

std::optional<std::string> readProgressFile(const std::string& path) {
  return readSmallFile(path, kLargestFile);
}

bool writeProgressFile(const std::string& path, const std::string& text, std::string& why) {
  // The parent folder is made before the write, so a first save into a fresh data folder can
  // succeed; the result and the reason come from replaceWholeFile alone.
  createFolders(parentFolder(path));
  return replaceWholeFile(path, text, why);
}

void removeProgressFile(const std::string& path) { removeFile(path); }

}  // namespace tx::player
