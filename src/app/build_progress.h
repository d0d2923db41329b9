#pragma once
// While Make Puzzle builds, the window shows it: the hourglass from the
// start (the handler's BusyCursor), and once the build has taken long
// enough for the user to wonder, the Make Puzzle button says that the
// puzzle is being made. The window repaints only when the build lets
// messages through, so that is when the button's caption is changed.
#include <chrono>
#include <string>

#include "forms/form.h"
#include "platform/ui.h"

namespace tx::app {

inline constexpr const char* kBuildingCaption = "Making...";

class BuildProgress {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kShownAfter{500};

  BuildProgress(platform::Ui& ui, forms::Control& button, Clock::duration shownAfter = kShownAfter)
      : ui_(ui), button_(button), caption_(button.caption), due_(Clock::now() + shownAfter) {
    ui_.duringLongWork = [this] {
      if (Clock::now() >= due_) button_.caption = kBuildingCaption;
    };
  }
  ~BuildProgress() {
    ui_.duringLongWork = nullptr;
    button_.caption = caption_;
  }
  BuildProgress(const BuildProgress&) = delete;
  BuildProgress& operator=(const BuildProgress&) = delete;

 private:
  platform::Ui& ui_;
  forms::Control& button_;
  const std::string caption_;
  const Clock::time_point due_;
};

}  // namespace tx::app
