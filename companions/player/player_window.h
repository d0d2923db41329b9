#pragma once
// The puzzle's window: copies the changed parts of the session's frame to
// the screen and hands mouse and key events to the session.
#include <FL/Fl_Window.H>

#include <chrono>
#include <string>

#include "session.h"
#include "test_hooks.h"

namespace tx::player {

class PlayerWindow : public Fl_Window {
 public:
  PlayerWindow(Session& session, const std::string& title, TestHooks& hooks,
               std::chrono::steady_clock::time_point started);

  void draw() override;
  int handle(int event) override;

 private:
  void repaint(Rect area);
  void afterEvent(const std::string& note = {});
  void firstShown();
  void runBench();
  static void benchCallback(void* window);

  Session& session_;
  std::string title_;
  TestHooks& hooks_;
  std::chrono::steady_clock::time_point started_;
  bool shown_ = false;
  long draws_ = 0;
};

}  // namespace tx::player
