#pragma once
// The FLTK face of the UI: real modal boxes, FLTK's file chooser, the
// cursor of every shown window and Fl::check() to let messages through.
#include <functional>

#include "platform/ui.h"

namespace tx::platform {

class FltkUi : public Ui {
 public:
  Answer messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override;
  std::optional<std::string> openFileDialog(const FileDialogSpec& spec) override;
  std::optional<std::string> saveFileDialog(const FileDialogSpec& spec) override;
  void setCursor(Cursor cursor) override;
  Cursor cursor() const override { return cursor_; }
  void processMessages() override;

  // Runs before pending messages are let through, so that the windows show
  // the state of their forms while long work goes on.
  std::function<void()> beforeMessages;

 private:
  Cursor cursor_ = Cursor::Default;
};

// "Description|*.a;*.b|..." as an FLTK chooser filter: "Description\t{*.a,*.b}\n...".
std::string toFltkFilter(const std::string& filter);

}  // namespace tx::platform
