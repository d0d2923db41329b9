/*
 * Implements the scripted UI. Message boxes and file dialogs are recorded and answered in order
 * from the queues the test filled, cursor changes are recorded, and posted tasks wait under a lock
 * until the test calls runPosted.
 */
#include "support/scripted_ui.h"

namespace tx::platform {

// A box with only an Ok button is recorded but takes no queued answer, so tests queue answers only
// for real questions.
Answer ScriptedUi::messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
  boxes_.push_back({text, caption, buttons, icon, cursor_});
  if (buttons == Buttons::Ok) return Answer::Ok;
  if (answers_.empty()) throw UnexpectedPrompt("no answer queued for \"" + caption + "\": " + text);
  const Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedUi::nextFile(const FileDialogSpec& spec) {
  dialogs_.push_back(spec);
  if (files_.empty()) throw UnexpectedPrompt("no file queued for the dialog \"" + spec.title + "\"");
  auto file = files_.front();
  files_.pop_front();
  return file;
}

std::optional<std::string> ScriptedUi::openFileDialog(const FileDialogSpec& spec) { return nextFile(spec); }
std::optional<std::string> ScriptedUi::saveFileDialog(const FileDialogSpec& spec) { return nextFile(spec); }

void ScriptedUi::setCursor(Cursor cursor) {
  cursor_ = cursor;
  cursorChanges_.push_back(cursor);
}

void ScriptedUi::post(std::function<void()> task) {
  const std::lock_guard lock(postedLock_);
  posted_.push_back(std::move(task));
}

// The queue is swapped out under the lock and the tasks run unlocked, so a task that posts again
// adds to the next run, not this one.
int ScriptedUi::runPosted() {
  std::deque<std::function<void()>> due;
  {
    const std::lock_guard lock(postedLock_);
    due.swap(posted_);
  }
  for (auto& task : due) task();
  return static_cast<int>(due.size());
}

// Queued answers and files, and the current cursor, are kept; only the records are cleared.
void ScriptedUi::clearRecords() {
  boxes_.clear();
  dialogs_.clear();
  cursorChanges_.clear();
  messagePumps_ = 0;
}

}  // namespace tx::platform
