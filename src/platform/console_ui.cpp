/*
 * Writes message boxes to two streams. OK boxes without a stop icon under the plain caption go
 * bare to the output stream and count as summaries. Every other box goes to the error stream as
 * its caption and text.
 */
#include "platform/console_ui.h"

#include <ostream>

namespace tx::platform {

ConsoleUi::ConsoleUi(std::ostream& out, std::ostream& errors, std::string plainCaption)
    : out_(out), errors_(errors), plainCaption_(std::move(plainCaption)) {}

Answer ConsoleUi::messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
  // An error under the plain caption (a failed build's report) is no summary.
  if (caption == plainCaption_ && buttons == Buttons::Ok && icon != Icon::Stop) {
    out_ << text << '\n';
    ++plainBoxes_;
    return Answer::Ok;
  }
  errors_ << caption << ": " << text << '\n';
  if (buttons == Buttons::Ok) {
    ++otherBoxes_;
    return Answer::Ok;
  }
  // A question's answer is No unless setAnswer gave one for this caption, and it is echoed after
  // the text.
  const auto it = answers_.find(caption);
  const Answer answer = it == answers_.end() ? Answer::No : it->second;
  errors_ << "(answered " << (answer == Answer::Yes ? "Yes" : "No") << ")\n";
  return answer;
}

std::optional<std::string> ConsoleUi::openFileDialog(const FileDialogSpec&) { return std::nullopt; }
std::optional<std::string> ConsoleUi::saveFileDialog(const FileDialogSpec&) { return std::nullopt; }

}  // namespace tx::platform
