#include "platform/fltk_ui.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/fltk_file_chooser.h"
#include "platform/ui_report.h"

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

void runPosted(void* data) {
  const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
}

void onButton(Fl_Widget* button, void* data) {
  const auto* choice = static_cast<ButtonChoice*>(data);
  choice->result->answer = choice->answer;
  button->window()->hide();
}

}  // namespace

FltkUi::FltkUi() {
  // Fl::awake only wakes the event loop once FLTK's thread support is on;
  // this thread then holds the lock, which Fl::wait gives up while it waits.
  Fl::lock();
}

Answer FltkUi::messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
  if (beforeMessages) beforeMessages();
  // Over the window that was active when the box was asked for.
  const Fl_Window* owner = activeWindow();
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
  placeOver(window, owner);
  window.show();
  reportBox(caption, shown);
  while (window.shown()) Fl::wait();
  return result.answer;
}

Fl_Window* activeWindow() {
  // Fl::first_window() is the modal window when one is shown, else the
  // window that had the last event; menus and tooltips do not count.
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->visible() && !w->override() && !w->menu_window() && !w->tooltip_window()) return w;
  return nullptr;
}

void placeOver(Fl_Window& window, const Fl_Window* owner) {
  int sx = 0, sy = 0, sw = Fl::w(), sh = Fl::h();
  const WindowRect ownerRect = owner ? WindowRect{owner->x(), owner->y(), owner->w(), owner->h()}
                                     : WindowRect{sx, sy, sw, sh};
  Fl::screen_work_area(sx, sy, sw, sh, ownerRect.x + ownerRect.width / 2, ownerRect.y + ownerRect.height / 2);
  const WindowRect placed = centredOver(ownerRect, window.w(), window.h(), {sx, sy, sw, sh});
  window.position(placed.x, placed.y);
}

std::optional<std::string> FltkUi::openFileDialog(const FileDialogSpec& spec) {
  FileChooser chooser(spec, false);
  chooser.show(activeWindow());
  return chooser.waitForChoice();
}

std::optional<std::string> FltkUi::saveFileDialog(const FileDialogSpec& spec) {
  FileChooser chooser(spec, true);
  chooser.show(activeWindow());
  return chooser.waitForChoice();
}

void FltkUi::setCursor(Cursor cursor) {
  cursor_ = cursor;
  const Fl_Cursor shape = cursor == Cursor::Hourglass ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT;
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) w->cursor(shape);
  Fl::flush();
}

void FltkUi::processMessages() {
  if (duringLongWork) duringLongWork();
  if (beforeMessages) beforeMessages();
  Fl::check();
}

void FltkUi::post(std::function<void()> task) {
  auto* held = new std::function<void()>(std::move(task));
  // A full queue refuses it: the task is dropped rather than run on this thread.
  if (Fl::awake(runPosted, held) != 0) delete held;
}

}  // namespace tx::platform
