/*
 * Writes the player's state for the tests as a text report, one "name values" line per item and a
 * closing "end", to the file that TX_PLAYER_REPORT names; with no such variable, report does
 * nothing. Each report is written whole to "<path>.new" and then renamed over the report, so a
 * reader finds either the previous report or the new one complete, told apart by their rising
 * sequence numbers.
 */
#include "test_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
  // A value outside the named phases is written as "?".
  return "?";
}

}  // namespace

TestHooks::TestHooks() {
  if (const char* path = std::getenv("TX_PLAYER_REPORT")) reportPath_ = path;
  // A value that is not a number gives 0.
  if (const char* frames = std::getenv("TX_PLAYER_BENCH")) benchFrames_ = std::atoi(frames);
}

void TestHooks::report(const Session& session, int windowX, int windowY, const std::string& note) {
  if (reportPath_.empty()) return;
  const Game& game = session.game();
  const std::string temporary = reportPath_ + ".new";
  {
    // The braces close the stream, flushing it, before the rename.
    std::ofstream out(temporary, std::ios::trunc);
    // Seventeen significant digits let a double read back exactly.
    out.precision(17);
    out << "sequence " << ++sequence_ << "\n";
    out << "phase " << phaseName(session.phase()) << "\n";
    out << "window " << windowX << " " << windowY << " " << session.width() << " " << session.height() << "\n";
    out << "grid " << session.cut().columns() << " " << session.cut().rows() << "\n";
    out << "tolerance " << game.snapTolerance() << "\n";
    out << "placed " << game.placedCount() << " " << game.pieceCount() << "\n";
    out << "thumbnail " << (session.thumbnailShown() ? 1 : 0) << "\n";
    Rect button = session.thumbnailButton();
    out << "button " << button.x << " " << button.y << " " << button.w << " " << button.h << "\n";
    out << "help " << (session.helpShown() ? 1 : 0) << "\n";
    out << "edges " << (session.edgesOnly() ? 1 : 0) << "\n";
    out << "restored " << (session.restored() ? 1 : 0) << "\n";
    // screen = board * scale + offset
    const View& view = session.view();
    out << "view " << view.scale() << " " << view.offset().x << " " << view.offset().y << "\n";
    const Rect table = game.table();
    out << "table " << table.x << " " << table.y << " " << table.w << " " << table.h << "\n";
    out << "board " << session.cut().width() << " " << session.cut().height() << "\n";
    if (!note.empty()) out << "note " << note << "\n";
    // Top of the stack first: each piece's index, where its cell lies (board
    // pixels), its home, placed, its group.
    for (auto it = game.stack().rbegin(); it != game.stack().rend(); ++it) {
      Rect home = session.cut().home(*it);
      out << "piece " << *it << " " << game.position(*it).x << " " << game.position(*it).y << " " << home.x << " "
          << home.y << " " << home.w << " " << home.h << " " << (game.placed(*it) ? 1 : 0) << " " << game.groupOf(*it)
          << "\n";
    }
    out << "end\n";
  }
  std::error_code ignored;
  // A failed rename leaves the last report in place and this one in the ".new" file.
  std::filesystem::rename(temporary, reportPath_, ignored);
}

}  // namespace tx::player
