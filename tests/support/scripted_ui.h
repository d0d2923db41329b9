#pragma once
// The scripted face of the UI, for tests: it answers from queues and
// records everything that was shown. A question or dialog with no queued
// answer is a test error and throws, so an unexpected box never passes
// unnoticed.
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/ui.h"

namespace tx::platform {

struct ShownBox {
  std::string text;
  std::string caption;
  Buttons buttons;
  Icon icon;
  Cursor cursorWhenShown;
};

class UnexpectedPrompt : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class ScriptedUi : public Ui {
 public:
  void queueAnswer(Answer answer) { answers_.push_back(answer); }
  // An empty optional stands for a cancelled dialog.
  void queueFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }

  Answer messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override;
  std::optional<std::string> openFileDialog(const FileDialogSpec& spec) override;
  std::optional<std::string> saveFileDialog(const FileDialogSpec& spec) override;
  void setCursor(Cursor cursor) override;
  Cursor cursor() const override { return cursor_; }
  void processMessages() override {
    if (duringLongWork) duringLongWork();
    ++messagePumps_;
  }
  // Kept until the test runs them, as an event loop would later.
  void post(std::function<void()> task) override;
  // Runs the tasks posted so far, on this thread; how many ran.
  int runPosted();

  const std::vector<ShownBox>& boxes() const { return boxes_; }
  const std::vector<FileDialogSpec>& dialogs() const { return dialogs_; }
  const std::vector<Cursor>& cursorChanges() const { return cursorChanges_; }
  int messagePumps() const { return messagePumps_; }
  std::size_t unusedAnswers() const { return answers_.size(); }
  void clearRecords();

 private:
  std::optional<std::string> nextFile(const FileDialogSpec& spec);

  std::deque<Answer> answers_;
  std::deque<std::optional<std::string>> files_;
  std::vector<ShownBox> boxes_;
  std::vector<FileDialogSpec> dialogs_;
  std::vector<Cursor> cursorChanges_;
  Cursor cursor_ = Cursor::Default;
  int messagePumps_ = 0;
  std::mutex postedLock_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace tx::platform
