#pragma once
// The FLTK face of the UI: real modal boxes, FLTK's file chooser, the
// cursor of every shown window and Fl::check() to let messages through.
#include <functional>

#include "platform/ui.h"
#include "platform/window_placement.h"

class Fl_Window;

namespace tx::platform {

class FltkUi : public Ui {
 public:
  FltkUi();
  Answer messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override;
  std::optional<std::string> openFileDialog(const FileDialogSpec& spec) override;
  std::optional<std::string> saveFileDialog(const FileDialogSpec& spec) override;
  void setCursor(Cursor cursor) override;
  Cursor cursor() const override { return cursor_; }
  void processMessages() override;
  // Through Fl::awake, which wakes the event loop from any thread.
  void post(std::function<void()> task) override;

  // Runs before pending messages are let through, so that the windows show
  // the state of their forms while long work goes on.
  std::function<void()> beforeMessages;

 private:
  Cursor cursor_ = Cursor::Default;
};

// Dialogs and boxes open centred over the window that opens them: the
// modal window if one is shown, else the window of the last event.
// The window that a dialog opened now belongs to; none when none is shown.
Fl_Window* activeWindow();
// Moves `window` centred over `owner`, or over the screen without one.
void placeOver(Fl_Window& window, const Fl_Window* owner);

}  // namespace tx::platform
