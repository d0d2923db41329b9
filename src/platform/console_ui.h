#pragma once
// The console face of the UI: message boxes go to standard error as
// "Caption: text", except plain boxes under the plain caption (the
// application title, which the summaries carry), whose text goes to
// standard output as it is; a stop box is an error under any caption. Questions are answered from the answers given to it by caption,
// and No when none was given; file dialogs count as cancelled.
#include <iosfwd>
#include <map>

#include "platform/ui.h"

namespace tx::platform {

class ConsoleUi : public Ui {
 public:
  ConsoleUi(std::ostream& out, std::ostream& errors, std::string plainCaption = "Tessellix");
  // The answer to every Yes/No question with this caption.
  void setAnswer(const std::string& caption, Answer answer) { answers_[caption] = answer; }

  Answer messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override;
  std::optional<std::string> openFileDialog(const FileDialogSpec& spec) override;
  std::optional<std::string> saveFileDialog(const FileDialogSpec& spec) override;
  void setCursor(Cursor cursor) override { cursor_ = cursor; }
  Cursor cursor() const override { return cursor_; }
  void processMessages() override {}
  // The console has no event loop to come back to: the task runs at once,
  // on the thread that posts it.
  void post(std::function<void()> task) override { task(); }

  // OK boxes under the plain caption (summaries) and under any other caption (failures).
  int plainBoxesShown() const { return plainBoxes_; }
  int otherBoxesShown() const { return otherBoxes_; }

 private:
  std::ostream& out_;
  std::ostream& errors_;
  std::string plainCaption_;
  std::map<std::string, Answer> answers_;
  Cursor cursor_ = Cursor::Default;
  int plainBoxes_ = 0;
  int otherBoxes_ = 0;
};

}  // namespace tx::platform
