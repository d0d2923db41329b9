#pragma once
// The puzzle's window: copies the changed parts of the session's frame to
// the screen, hands mouse, wheel, key and size events to the session, and
// calls its tick when the session asks for one.
#include <FL/Fl_Window.H>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "play/progress_file.h"
#include "play/session.h"
#include "play/test_hooks.h"

namespace tx::player {

class PlayerWindow : public Fl_Window {
 public:
  // The window writes the game to `progressFile` as the session says.
  PlayerWindow(Session& session, const std::string& title, TestHooks& hooks, ProgressFile& progressFile,
               std::chrono::steady_clock::time_point started);
  ~PlayerWindow() override;

  void draw() override;
  int handle(int event) override;
  // A new size (the user's, or the window manager's when maximised) goes to
  // the session, which fits the table again.
  void resize(int x, int y, int width, int height) override;

  // "Make your own puzzle": lays out and starts the maker; returns the line
  // for the test report.
  std::function<std::string()> onMakeYourOwn;

  // Once the first frame shows, `make` runs on a thread of its own and the
  // detail copy it makes goes to the session (see Session::refine). `stop`
  // is set when the window goes: `make` should then end soon.
  using Refiner = std::function<DetailPicture(const std::atomic<bool>& stop)>;
  void refineWhenShown(Refiner make) { refiner_ = std::move(make); }

 private:
  void repaint(Rect area);
  void afterEvent(const std::string& note = {});
  void firstShown();
  void runBench();
  // Takes hold of the piece (with its group) and drags it one frame per step.
  void dragAlongLoop(int piece);
  static void benchCallback(void* window);
  static void tickCallback(void* window);
  static void paintedCallback(void* window);
  static void refineCallback(void* window);
  void refined();

  Session& session_;
  const std::string written_;  // the title as the window opened with it
  std::string title_;          // the title shown now, which follows the game
  TestHooks& hooks_;
  ProgressFile& progressFile_;
  std::chrono::steady_clock::time_point started_;
  bool shown_ = false;
  Refiner refiner_;
  std::atomic<bool> stopRefining_{false};
  std::future<DetailPicture> refining_;  // after the flag: its end waits for the thread, which reads the flag
  long draws_ = 0;
};

}  // namespace tx::player
