#include "views/fltk/fltk_form_host.h"

#include "views/fltk/fixed_frame.h"
#include "views/fltk/fonts.h"
#include "platform/ui_report.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Repeat_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <vector>

namespace tx::view {

using forms::Control;
using forms::ControlKind;

namespace {

// "&&" is how a caption asks for one "&".
std::string displayCaption(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    out += caption[i];
    if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] == '&') ++i;
  }
  return out;
}

// A label that can be clicked (label handlers, the home-page link).
class ClickableLabel : public Fl_Box {
 public:
  ClickableLabel(int x, int y, int w, int h, bool link, bool hand) : Fl_Box(x, y, w, h), link_(link), hand_(hand) {}
  int handle(int event) override {
    switch (event) {
      case FL_ENTER:
        if (hand_) window()->cursor(FL_CURSOR_HAND);
        return 1;
      case FL_LEAVE:
        if (hand_) window()->cursor(FL_CURSOR_DEFAULT);
        return 1;
      case FL_PUSH:
        return 1;
      case FL_RELEASE:
        if (Fl::event_inside(this)) do_callback();
        return 1;
      default:
        return Fl_Box::handle(event);
    }
  }
  void draw() override {
    // From the box's left edge, as the system's static text draws it: FLTK's
    // own drawing would set a left-aligned caption in by 3 pixels on each
    // side, clipping captions such as "Step 1" that fit their design box.
    draw_box();
    draw_label(x(), y(), w(), h(), align());
    if (!link_ || !label()) return;
    fl_font(labelfont(), labelsize());
    fl_color(labelcolor());
    const int width = static_cast<int>(fl_width(label()));
    const int baseline = y() + (h() + labelsize()) / 2 - 1;
    fl_line(x(), baseline, x() + std::min(width, w()), baseline);
  }

 private:
  bool link_;  // drawn underlined
  bool hand_;
};

// A spin edit's text field: Up and Down step the value, and losing the
// focus clamps it.
class SpinField : public Fl_Int_Input {
 public:
  using Fl_Int_Input::Fl_Int_Input;
  std::function<void(int)> onStep;
  std::function<void()> onUnfocus;
  int handle(int event) override {
    if (event == FL_KEYBOARD && (Fl::event_key() == FL_Up || Fl::event_key() == FL_Down)) {
      if (onStep) onStep(Fl::event_key() == FL_Up ? +1 : -1);
      return 1;
    }
    const int handled = Fl_Int_Input::handle(event);
    if (event == FL_UNFOCUS && onUnfocus) onUnfocus();
    return handled;
  }
};

// A radio button of a panel. The panel is one stop of the Tab key, at its
// checked button; the arrow keys move to the next or previous button of the
// panel and check it.
class PanelRadio : public Fl_Round_Button {
 public:
  using Fl_Round_Button::Fl_Round_Button;
  std::function<void(int)> onArrow;
  int handle(int event) override {
    if (event == FL_KEYBOARD && onArrow) {
      switch (Fl::event_key()) {
        case FL_Up:
        case FL_Left: onArrow(-1); return 1;
        case FL_Down:
        case FL_Right: onArrow(+1); return 1;
        default: break;
      }
    }
    return Fl_Round_Button::handle(event);
  }
};

// A form's window. With the painted reports on, each drawing of it (the
// widgets into the window's buffer, then the buffer onto the screen) is
// reported once the X server has taken it; FLTK draws a window first when
// the server has shown it.
class FormFrame : public Fl_Double_Window {
 public:
  FormFrame(int width, int height) : Fl_Double_Window(width, height), reportsPainting_(platform::paintReporting()) {}
  void flush() override {
    Fl_Double_Window::flush();
    if (!reportsPainting_) return;
    XSync(fl_display, False);
    platform::reportWindowPainted(label() ? label() : "");
  }

 private:
  const bool reportsPainting_;
};

}  // namespace

// One form's window and the widgets made from its controls.
class FormWindow {
 public:
  FormWindow(forms::Form& form, FltkFormHost& host) : form_(form), host_(host), focusOrder_(form.focusOrder()) {
    window_ = std::make_unique<FormFrame>(form.clientWidth, form.clientHeight);
    window_->copy_label(form.caption.c_str());
    window_->callback(onWindowEvent, this);
    buildChildren("");
    window_->end();
    // Fixed size: the window manager offers no resizing or maximising.
    window_->size_range(form.clientWidth, form.clientHeight, form.clientWidth, form.clientHeight);
    window_->position((Fl::w() - form.clientWidth) / 2, (Fl::h() - form.clientHeight) / 2);
  }

  Fl_Double_Window& window() { return *window_; }
  forms::Form& form() { return form_; }

  void refresh() {
    if (window_->h() != form_.clientHeight || window_->w() != form_.clientWidth) {
      window_->size_range(form_.clientWidth, form_.clientHeight, form_.clientWidth, form_.clientHeight);
      window_->size(form_.clientWidth, form_.clientHeight);
    }
    window_->color(fl_rgb_color(form_.color.r, form_.color.g, form_.color.b));
    for (auto& [control, widget] : widgets_) refreshWidget(*control, *widget);
    window_->redraw();
    if (!form_.shown && window_->shown()) window_->hide();
  }

 private:
  // How the controls of one kind are shown: the widget made for them,
  // whether its events go to the form, and whether it takes the focus.
  struct KindView {
    Fl_Widget* (FormWindow::*make)(Control& control, const forms::Rect& r);
    bool sendsEvents;
    bool takesFocus;
  };
  static const KindView& viewOf(ControlKind kind);

  Fl_Widget* makeLabel(Control& c, const forms::Rect& r) {
    auto* label = new ClickableLabel(r.left, r.top, r.width, r.height, c.kind == ControlKind::Link, c.handCursor);
    label->box(FL_NO_BOX);
    // The fonts are chosen so that every caption fits its design box; a
    // caption drawn past its box would not be repainted with the window.
    label->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP | (c.wordWrap ? FL_ALIGN_WRAP : 0));
    if (c.kind == ControlKind::Link) label->labelcolor(FL_BLUE);
    return label;
  }

  Fl_Widget* makeEdit(Control& c, const forms::Rect& r) {
    auto* input = new Fl_Input(r.left, r.top, r.width, r.height);
    input->when(FL_WHEN_CHANGED);
    setTextFont(*input, c);
    return input;
  }

  Fl_Widget* makeSpinEdit(Control& c, const forms::Rect& r) {
    constexpr int kArrows = 16;
    auto* field = new SpinField(r.left, r.top, r.width - kArrows, r.height);
    field->when(FL_WHEN_CHANGED);
    setTextFont(*field, c);
    field->onUnfocus = [this] { host_.runHandler([this] { form_.focusLeft(); }); };
    field->onStep = [this, &c](int delta) { host_.runHandler([&c, delta] { c.step(delta); }); };
    // The arrows are for the mouse; the keyboard steps with Up and Down in
    // the field, so the Tab key passes them by.
    auto* up = new Fl_Repeat_Button(r.left + r.width - kArrows, r.top, kArrows, r.height / 2, "@-18>");
    auto* down = new Fl_Repeat_Button(r.left + r.width - kArrows, r.top + r.height / 2, kArrows, r.height - r.height / 2,
                                      "@-12>");
    for (auto [button, delta] : {std::pair{up, +1}, std::pair{down, -1}}) {
      button->labelsize(8);
      button->visible_focus(0);
      button->callback(onStep, this);
      stepButtons_.push_back({button, &c, delta});
    }
    return field;
  }

  Fl_Widget* makeButton(Control&, const forms::Rect& r) { return new Fl_Button(r.left, r.top, r.width, r.height); }

  Fl_Widget* makeRadio(Control& c, const forms::Rect& r) {
    auto* radio = new PanelRadio(r.left, r.top, r.width, r.height);
    radio->type(FL_RADIO_BUTTON);
    radio->onArrow = [this, &c](int direction) { moveInPanel(c, direction); };
    return radio;
  }

  Fl_Widget* makeCheckBox(Control&, const forms::Rect& r) {
    return new Fl_Check_Button(r.left, r.top, r.width, r.height);
  }

  Fl_Widget* makePanel(Control& c, const forms::Rect& r) {
    auto* group = new Fl_Group(r.left, r.top, r.width, r.height);
    group->box(FL_UP_BOX);
    buildChildren(c.name);
    group->end();
    return group;
  }

  Fl_Widget* makeLine(Control&, const forms::Rect& r) {
    auto* line = new Fl_Box(r.left, r.top, r.width, r.height);
    line->box(FL_THIN_DOWN_FRAME);
    return line;
  }

  static void setTextFont(Fl_Input& input, const Control& c) {
    const FontSpec font = fontFor(c.font);
    input.textfont(font.face);
    input.textsize(font.size);
  }

  static void onWindowEvent(Fl_Widget*, void* data) {
    auto* self = static_cast<FormWindow*>(data);
    // Escape presses the form's cancel button; the close box closes the form.
    const bool escape = Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape;
    self->host_.runHandler([self, escape] { escape ? self->form_.pressEscape() : self->form_.close(); });
  }

  static void onWidget(Fl_Widget* widget, void* data) {
    auto* self = static_cast<FormWindow*>(data);
    Control* control = self->controlFor(widget);
    if (!control) return;
    if (control->kind == ControlKind::Edit || control->kind == ControlKind::SpinEdit) {
      const std::string typed = static_cast<Fl_Input*>(widget)->value();
      self->host_.runHandler([control, typed] { control->setText(typed); });
    } else {
      self->host_.runHandler([self, control] { self->form_.click(control->name); });
    }
  }

  static void onStep(Fl_Widget* button, void* data) {
    auto* self = static_cast<FormWindow*>(data);
    for (auto& step : self->stepButtons_)
      if (step.button == button) self->host_.runHandler([&step] { step.control->step(step.delta); });
  }

  // The arrow keys on a radio button: the next or previous radio of the
  // same panel, in focus order and round, is checked and takes the focus.
  void moveInPanel(const Control& from, int direction) {
    std::vector<Control*> radios;
    for (Control* c : focusOrder_)
      if (c->kind == ControlKind::Radio && c->parent == from.parent && c->visible && c->enabled) radios.push_back(c);
    const auto at = std::find(radios.begin(), radios.end(), &from);
    if (at == radios.end()) return;
    const auto count = static_cast<int>(radios.size());
    Control* next = radios[static_cast<std::size_t>(((at - radios.begin()) + direction + count) % count)];
    host_.runHandler([this, next] { form_.click(next->name); });
    if (Fl_Widget* widget = widgetFor(*next)) widget->take_focus();
  }

  Control* controlFor(Fl_Widget* widget) {
    for (auto& [control, w] : widgets_)
      if (w == widget) return control;
    return nullptr;
  }

  Fl_Widget* widgetFor(const Control& control) {
    for (auto& [c, w] : widgets_)
      if (c == &control) return w;
    return nullptr;
  }

  // Where the Tab key reaches a control: its place in the form's focus
  // order; a panel takes the place of its first control; -1 for none.
  int focusRank(const Control& c) const {
    for (std::size_t i = 0; i < focusOrder_.size(); ++i)
      if (focusOrder_[i] == &c || (c.kind == ControlKind::Panel && focusOrder_[i]->parent == c.name))
        return static_cast<int>(i);
    return -1;
  }

  void buildChildren(const std::string& parent) {
    std::vector<Control*> children;
    for (auto& c : form_.controls())
      if (c.parent == parent && c.kind != ControlKind::Hidden) children.push_back(&c);
    // Widgets that take no focus first, then the rest in focus order: FLTK
    // moves the focus in the order the widgets were made.
    std::stable_sort(children.begin(), children.end(),
                     [this](const Control* a, const Control* b) { return focusRank(*a) < focusRank(*b); });
    for (Control* c : children) build(*c);
  }

  void build(Control& c) {
    const KindView& view = viewOf(c.kind);
    if (!view.make) return;
    Fl_Widget* widget = (this->*view.make)(c, form_.absoluteRect(c));
    const FontSpec font = fontFor(c.font);
    widget->labelfont(font.face);
    widget->labelsize(font.size);
    if (view.sendsEvents) widget->callback(onWidget, this);
    if (!view.takesFocus) widget->visible_focus(0);
    widgets_.emplace_back(&c, widget);
    refreshWidget(c, *widget);
  }

  struct StepButton {
    Fl_Widget* button;
    Control* control;
    int delta;
  };

  void refreshWidget(const Control& c, Fl_Widget& w) {
    const forms::Rect r = form_.absoluteRect(c);
    if (c.kind != ControlKind::SpinEdit && (w.x() != r.left || w.y() != r.top || w.w() != r.width))
      w.resize(r.left, r.top, r.width, w.h());
    const std::string caption = displayCaption(c.caption);
    if (c.kind != ControlKind::Edit && c.kind != ControlKind::SpinEdit && c.kind != ControlKind::Panel &&
        (!w.label() || caption != w.label()))
      w.copy_label(caption.c_str());
    c.enabled ? w.activate() : w.deactivate();
    c.visible ? w.show() : w.hide();
    if (c.kind == ControlKind::Edit || c.kind == ControlKind::SpinEdit) {
      auto& input = static_cast<Fl_Input&>(w);
      if (c.text != input.value()) input.value(c.text.c_str());
    }
    if (c.kind == ControlKind::Radio || c.kind == ControlKind::CheckBox)
      static_cast<Fl_Button&>(w).value(c.checked ? 1 : 0);
    // Tab enters a panel of radio buttons at the checked one.
    if (c.kind == ControlKind::Radio) w.visible_focus(c.checked ? 1 : 0);
    for (auto& step : stepButtons_)
      if (step.control == &c) c.enabled ? step.button->activate() : step.button->deactivate();
  }

  forms::Form& form_;
  FltkFormHost& host_;
  const std::vector<Control*> focusOrder_;
  std::unique_ptr<Fl_Double_Window> window_;
  std::vector<std::pair<Control*, Fl_Widget*>> widgets_;
  std::vector<StepButton> stepButtons_;
};

const FormWindow::KindView& FormWindow::viewOf(ControlKind kind) {
  // Indexed by ControlKind.
  static const KindView kViews[] = {
      {&FormWindow::makeLabel, true, false},     // Label
      {&FormWindow::makeLabel, true, false},     // Link
      {&FormWindow::makeEdit, true, true},       // Edit
      {&FormWindow::makeButton, true, true},     // Button
      {&FormWindow::makeRadio, true, true},      // Radio
      {&FormWindow::makeCheckBox, true, true},   // CheckBox
      {&FormWindow::makeSpinEdit, true, true},   // SpinEdit
      {&FormWindow::makePanel, false, true},     // Panel
      {&FormWindow::makeLine, false, false},     // HorizontalLine
      {&FormWindow::makeLine, false, false},     // VerticalLine
      {nullptr, false, false},                   // Hidden
  };
  return kViews[static_cast<int>(kind)];
}

namespace {

// Once the X server has mapped the window, input sent to it reaches the
// program, which handles it in order: window tests wait for this report.
void reportShown(Fl_Window& window) {
  Fl::flush();
  XSync(fl_display, False);
  platform::reportWindowShown(window.label() ? window.label() : "");
}

}  // namespace

FltkFormHost::FltkFormHost(platform::FltkUi& ui) : FormHost(&ui) { ui.beforeMessages = [this] { refreshAll(); }; }
FltkFormHost::~FltkFormHost() = default;

FormWindow& FltkFormHost::windowFor(forms::Form& form) {
  auto& slot = windows_[&form];
  if (!slot) slot = std::make_unique<FormWindow>(form, *this);
  return *slot;
}

void FltkFormHost::refreshAll() {
  for (auto& [form, window] : windows_) window->refresh();
}

void FltkFormHost::runMain(forms::Form& form) {
  FormWindow& main = windowFor(form);
  form.show();
  main.refresh();
  main.window().show();
  setFixedDialogFrame(main.window());
  reportShown(main.window());
  while (form.shown) {
    if (Fl::wait() < 0) break;
    if (!main.window().shown() && form.shown) form.close();
  }
  refreshAll();
}

void FltkFormHost::showModal(forms::Form& form) {
  FormWindow& window = windowFor(form);
  form.show();
  window.window().position(window.window().x(), std::max(0, form.top));
  window.refresh();
  window.window().set_modal();
  window.window().show();
  setFixedDialogFrame(window.window());
  reportShown(window.window());
  while (form.shown && window.window().shown()) Fl::wait();
  if (form.shown) form.close();
  refreshAll();
}

int FltkFormHost::screenWidth() const { return Fl::w(); }
int FltkFormHost::screenHeight() const { return Fl::h(); }

int FltkFormHost::frameHeight() const {
  for (const auto& [form, window] : windows_)
    if (window->window().shown()) return window->window().decorated_h() - window->window().h();
  return 0;
}

}  // namespace tx::view
