/*
 * Writes the test report as plain text, one keyword per line, using only the session's public
 * getters. report() starts a new sequence number and keeps its note; painted() rewrites the same
 * report once per sequence, now marked painted, so a test can tell that the screen has caught up
 * with the last change. Each write builds the whole text in memory and swaps it in through a
 * temporary file, so a reader polling the path only ever finds a complete report ending in "end".
 */
#include "play/test_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace tx::player {

namespace {

const char* phaseName(Phase phase) {
  switch (phase) {
    case Phase::Opening: return "opening";
    case Phase::Preview: return "preview";
    case Phase::Playing: return "playing";
    case Phase::Solved: return "solved";
    case Phase::Complete: return "complete";
  }
  // Reached only for a value outside the five phases; the report then shows "?".
  return "?";
}

}  // namespace

TestHooks::TestHooks() {
  if (const char* path = std::getenv("TX_PLAYER_REPORT")) reportPath_ = path;
  // atoi gives 0 for text that is not a number, which leaves the benchmark off; for the fitted
  // flag any nonzero number switches it on.
  if (const char* frames = std::getenv("TX_PLAYER_BENCH")) benchFrames_ = std::atoi(frames);
  if (const char* fitted = std::getenv("TX_PLAYER_FITTED_ONLY")) fittedOnly_ = std::atoi(fitted) != 0;
}

void TestHooks::report(const Session& session, int windowX, int windowY, const std::string& note) {
  if (reportPath_.empty()) return;
  // Each report takes the next number; painted() later copies it into painted_ so that both lines
  // in the file match.
  ++sequence_;
  note_ = note;
  write(session, windowX, windowY, note_);
}

void TestHooks::painted(const Session& session, int windowX, int windowY) {
  // Before the first report both counters are 0, so nothing is written; a second paint of the same
  // report is also skipped, since the file already says painted.
  if (reportPath_.empty() || painted_ == sequence_) return;
  painted_ = sequence_;
  write(session, windowX, windowY, note_);
}

void TestHooks::write(const Session& session, int windowX, int windowY, const std::string& note) {
  const Game& game = session.game();
  const std::string temporary = reportPath_ + ".new";
  // Numbers as a stream would write them: whole numbers plainly, the others
  // with every digit that tells them apart.
  const auto number = [](auto value) {
    if constexpr (std::is_floating_point_v<decltype(value)>) {
      char text[40];
      // %.17g gives enough digits to read the same double back, so 0.1 is written as
      // 0.10000000000000001 while 2.0 stays 2.
      std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
      return std::string(text);
    } else {
      return std::to_string(value);
    }
  };
  std::string out;
  out += "sequence " + number(sequence_) + "\n";
  out += "painted " + number(painted_) + "\n";
  out += std::string("phase ") + phaseName(session.phase()) + "\n";
  out += "window " + number(windowX) + " " + number(windowY) + " " + number(session.width()) + " " +
         number(session.height()) + "\n";
  out += "grid " + number(session.cut().columns()) + " " + number(session.cut().rows()) + "\n";
  out += "tolerance " + number(game.snapTolerance()) + "\n";
  out += "placed " + number(game.placedCount()) + " " + number(game.pieceCount()) + "\n";
  out += "thumbnail " + number(session.thumbnailShown() ? 1 : 0) + "\n";
  Rect button = session.thumbnailButton();
  out += "button " + number(button.x) + " " + number(button.y) + " " + number(button.w) + " " + number(button.h) + "\n";
  out += "help " + number(session.helpShown() ? 1 : 0) + "\n";
  out += "edges " + number(session.edgesOnly() ? 1 : 0) + "\n";
  out += "restored " + number(session.restored() ? 1 : 0) + "\n";
  // screen = board * scale + offset
  const View& view = session.view();
  out += "view " + number(view.scale()) + " " + number(view.offset().x) + " " + number(view.offset().y) + "\n";
  const Rect table = game.table();
  out += "table " + number(table.x) + " " + number(table.y) + " " + number(table.w) + " " + number(table.h) + "\n";
  out += "board " + number(session.cut().width()) + " " + number(session.cut().height()) + "\n";
  const DetailPicture* detail = session.detail();
  out += "detail " + number(detail ? detail->width() : 0) + " " + number(detail ? detail->height() : 0) + "\n";
  out += "viewarea " + number(session.viewArea().w) + " " + number(session.viewArea().h) + "\n";
  out += "status " + session.statusText() + "\n";
  if (!note.empty()) out += "note " + note + "\n";
  if (!maker_.empty()) out += "maker " + maker_ + "\n";
  // Top of the stack first: each piece's index, where its cell lies (board
  // pixels), its home, placed, its group.
  for (auto it = game.stack().rbegin(); it != game.stack().rend(); ++it) {
    Rect home = session.cut().home(*it);
    out += "piece " + number(*it) + " " + number(game.position(*it).x) + " " + number(game.position(*it).y) + " " +
           number(home.x) + " " + number(home.y) + " " + number(home.w) + " " + number(home.h) + " " +
           number(game.placed(*it) ? 1 : 0) + " " + number(game.groupOf(*it)) + "\n";
  }
  out += "end\n";
  // Plain C files, so the report costs the programs no iostreams.
  if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
#ifdef _WIN32
    std::remove(reportPath_.c_str());  // Windows renames only onto a free name
#endif
    // The rename puts the complete text in place at once, so a test never reads a half-written
    // report.
    std::rename(temporary.c_str(), reportPath_.c_str());
  }
}

}  // namespace tx::player
