#pragma once
// The Windows player's window: a thin Win32 host around the session. It
// turns mouse, key and size events into the same session calls that the
// FLTK host makes, and copies the parts of the session's frame that changed
// to the screen with SetDIBitsToDevice.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "play/progress_file.h"
#include "play/session.h"
#include "play/test_hooks.h"

namespace tx::player::win32 {

class PlayerWindow {
 public:
  // `title`: UTF-8; the window's title then follows the game. The window
  // writes the game to `progressFile` as the session says.
  PlayerWindow(Session& session, const std::string& title, TestHooks& hooks, ProgressFile& progressFile,
               std::chrono::steady_clock::time_point started, HICON icon);
  ~PlayerWindow();
  PlayerWindow(const PlayerWindow&) = delete;
  PlayerWindow& operator=(const PlayerWindow&) = delete;

  HWND handle() const { return window_; }
  // Called for window messages the host does not handle itself (the sound's
  // end-of-play notice).
  std::function<void(UINT, WPARAM, LPARAM)> onOtherMessage;
  // "Make your own puzzle": lays out and starts the maker; returns the line
  // for the test report.
  std::function<std::string()> onMakeYourOwn;

  // Once the first frame shows, `make` runs on a thread of its own and the
  // detail copy it makes goes to the session (see Session::refine). `stop`
  // is set when the window goes: `make` should then end soon.
  using Refiner = std::function<DetailPicture(const std::atomic<bool>& stop)>;
  void refineWhenShown(Refiner make) { refiner_ = std::move(make); }

  // Shows the window centred in `workArea` and runs the message loop until
  // the window closes; returns the loop's exit code.
  int run(const RECT& workArea);

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

  void resizeTo(int width, int height);
  void repaint(Rect area);
  void paint();
  void reportPaintedOnceSettled();
  void paintedTimer();
  void afterEvent(const std::string& note = {});
  void startRefining();
  void refined();

  Session& session_;
  const std::string written_;  // the title as the window opened with it
  std::string title_;          // the title shown now
  TestHooks& hooks_;
  ProgressFile& progressFile_;
  std::chrono::steady_clock::time_point started_;
  HWND window_ = nullptr;
  BITMAPINFO bitmapInfo_{};
  std::vector<std::uint32_t> pixels_;  // the frame as top-down 32-bit BGRX
  bool shown_ = false;
  Refiner refiner_;
  std::atomic<bool> stopRefining_{false};
  std::future<DetailPicture> refining_;  // after the flag: its end waits for the thread, which reads the flag
};

}  // namespace tx::player::win32
