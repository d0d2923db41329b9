#include "platform/fltk_ui.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

#include "platform/paths.h"

namespace tx::platform {

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 40;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kMaxTextWidth = 460;

struct BoxResult {
  Answer answer = Answer::Ok;
};

// What one button of a box answers.
struct ButtonChoice {
  const char* label;
  Answer answer;
  BoxResult* result = nullptr;
};

void onButton(Fl_Widget* button, void* data) {
  const auto* choice = static_cast<ButtonChoice*>(data);
  choice->result->answer = choice->answer;
  button->window()->hide();
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

Answer FltkUi::messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
  if (beforeMessages) beforeMessages();
  // Texts break lines with CR LF; FLTK wants LF alone.
  std::string shown;
  for (char c : text)
    if (c != '\r') shown += c;
  // The text is measured first so that the box fits it; long lines wrap.
  fl_font(FL_HELVETICA, 14);
  int textW = kMaxTextWidth, textH = 0;
  fl_measure(shown.c_str(), textW, textH, 0);
  textH += fl_height();
  textW = std::max(textW, 200);
  textH = std::max(textH, kIconSize);
  const int iconSpace = icon == Icon::Plain ? 0 : kIconSize + kMargin;
  const int width = kMargin * 2 + iconSpace + textW;
  const int height = kMargin * 3 + textH + kButtonHeight;

  Fl_Double_Window window(width, height);
  window.copy_label(caption.c_str());
  window.set_modal();
  if (icon != Icon::Plain) {
    auto* iconBox = new Fl_Box(kMargin, kMargin, kIconSize, kIconSize, icon == Icon::Stop ? "X" : "i");
    iconBox->box(FL_OVAL_BOX);
    iconBox->color(icon == Icon::Stop ? FL_RED : FL_BLUE);
    iconBox->labelcolor(FL_WHITE);
    iconBox->labelfont(FL_HELVETICA_BOLD);
    iconBox->labelsize(24);
  }
  auto* message = new Fl_Box(kMargin + iconSpace, kMargin, textW, textH);
  message->copy_label(shown.c_str());
  message->labelfont(FL_HELVETICA);
  message->labelsize(14);
  message->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);

  BoxResult result;
  std::vector<ButtonChoice> choices;
  if (buttons == Buttons::Ok) choices = {{"OK", Answer::Ok}};
  else choices = {{"Yes", Answer::Yes}, {"No", Answer::No}};
  for (auto& choice : choices) choice.result = &result;
  result.answer = choices.back().answer;  // the close box counts as the last button
  int x = width - kMargin - static_cast<int>(choices.size()) * (kButtonWidth + kMargin) + kMargin;
  const int y = height - kMargin - kButtonHeight;
  for (auto& choice : choices) {
    Fl_Button* button = (&choice == &choices.front()) ? new Fl_Return_Button(x, y, kButtonWidth, kButtonHeight)
                                                      : new Fl_Button(x, y, kButtonWidth, kButtonHeight);
    button->label(choice.label);
    button->callback(onButton, &choice);
    x += kButtonWidth + kMargin;
  }
  window.end();
  // Centred on the screen, as the summaries want.
  window.position((Fl::w() - width) / 2, (Fl::h() - height) / 2);
  window.show();
  while (window.shown()) Fl::wait();
  return result.answer;
}

std::string toFltkFilter(const std::string& filter) {
  const auto parts = split(filter, '|');
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    auto patterns = split(parts[i + 1], ';');
    std::string joined;
    for (const auto& p : patterns) joined += (joined.empty() ? "" : ",") + p;
    out += parts[i] + "\t" + (patterns.size() > 1 ? "{" + joined + "}" : joined) + "\n";
  }
  return out;
}

namespace {

std::optional<std::string> runChooser(const FileDialogSpec& spec, bool save) {
  Fl_Native_File_Chooser chooser;
  chooser.type(save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE : Fl_Native_File_Chooser::BROWSE_FILE);
  if (!spec.title.empty()) chooser.title(spec.title.c_str());
  const std::string filter = toFltkFilter(spec.filter);
  if (!filter.empty()) {
    chooser.filter(filter.c_str());
    chooser.filter_value(std::max(0, spec.filterIndex - 1));
  }
  const std::string folder = !spec.initialFolder.empty() ? spec.initialFolder : paths::folderPart(spec.fileName);
  if (!folder.empty()) chooser.directory(folder.c_str());
  const std::string preset = paths::fileNamePart(spec.fileName);
  if (!preset.empty()) chooser.preset_file(preset.c_str());
  int options = Fl_Native_File_Chooser::NO_OPTIONS;
  if (spec.overwritePrompt) options |= Fl_Native_File_Chooser::SAVEAS_CONFIRM;
  chooser.options(options);
  if (chooser.show() != 0 || !chooser.filename()) return std::nullopt;
  std::string chosen = chooser.filename();
  if (!spec.defaultExtension.empty() && paths::extensionOf(chosen).empty()) chosen += "." + spec.defaultExtension;
  return chosen;
}

}  // namespace

std::optional<std::string> FltkUi::openFileDialog(const FileDialogSpec& spec) { return runChooser(spec, false); }
std::optional<std::string> FltkUi::saveFileDialog(const FileDialogSpec& spec) { return runChooser(spec, true); }

void FltkUi::setCursor(Cursor cursor) {
  cursor_ = cursor;
  const Fl_Cursor shape = cursor == Cursor::Hourglass ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT;
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) w->cursor(shape);
  Fl::flush();
}

void FltkUi::processMessages() {
  if (beforeMessages) beforeMessages();
  Fl::check();
}

}  // namespace tx::platform
