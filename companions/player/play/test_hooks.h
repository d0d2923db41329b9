#pragma once
// What the player shows only to its own tests and benchmarks, switched on by
// environment variables and otherwise idle:
//  TX_PLAYER_REPORT=<file>  after every change, the state of the game is
//                           written to the file (phase, window, every piece),
//                           so a test can drive the real window with real
//                           mouse events and check what happened; once the
//                           window has drawn the frame and the display has
//                           taken it, the report is written again with
//                           "painted" equal to its sequence, so a test can
//                           wait for the screen rather than for the clock;
//                           the report's "maker" line says what became of
//                           the last "Make your own puzzle";
//  TX_PLAYER_BENCH=<frames> once the window shows, a piece is dragged over
//                           that many frames; the times are printed and the
//                           player ends;
//  TX_PLAYER_FITTED_ONLY=1  the picture is never refined beyond the window's
//                           size (the benchmark's reference).
#include <chrono>
#include <string>

#include "play/session.h"

namespace tx::player {

class TestHooks {
 public:
  TestHooks();
  bool reporting() const { return !reportPath_.empty(); }
  int benchFrames() const { return benchFrames_; }
  bool fittedOnly() const { return fittedOnly_; }

  // Writes the report (a new file replaces the old one whole).
  void report(const Session& session, int windowX, int windowY, const std::string& note = {});
  // The frame is on the screen: the report says so, with the same sequence.
  void painted(const Session& session, int windowX, int windowY);
  // What became of "Make your own puzzle", said in every report from now on.
  void makerOutcome(const std::string& line) { maker_ = line; }

 private:
  std::string reportPath_;
  int benchFrames_ = 0;
  bool fittedOnly_ = false;
  long sequence_ = 0;
  long painted_ = 0;
  std::string note_;
  std::string maker_;
  void write(const Session& session, int windowX, int windowY, const std::string& note);
};

}  // namespace tx::player
