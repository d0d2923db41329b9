#include "views/fltk/fltk_form_host.h"

#include "views/fltk/fixed_frame.h"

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

#include <algorithm>
#include <vector>

namespace tx::view {

using forms::Control;
using forms::ControlKind;

namespace {

struct FontSpec {
  Fl_Font face;
  int size;
};

FontSpec fontFor(forms::Font font) {
  switch (font) {
    case forms::Font::Bold9: return {FL_HELVETICA_BOLD, 12};
    case forms::Font::Plain9: return {FL_HELVETICA, 12};
    case forms::Font::Window8: return {FL_HELVETICA, 10};
    case forms::Font::Small7: return {FL_HELVETICA, 9};
  }
  return {FL_HELVETICA, 11};
}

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
    Fl_Box::draw();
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

// A spin edit's text field: losing the focus clamps the value.
class SpinField : public Fl_Int_Input {
 public:
  using Fl_Int_Input::Fl_Int_Input;
  std::function<void()> onUnfocus;
  int handle(int event) override {
    const int handled = Fl_Int_Input::handle(event);
    if (event == FL_UNFOCUS && onUnfocus) onUnfocus();
    return handled;
  }
};

}  // namespace

// One form's window and the widgets made from its controls.
class FormWindow {
 public:
  FormWindow(forms::Form& form, FltkFormHost& host) : form_(form), host_(host) {
    window_ = std::make_unique<Fl_Double_Window>(form.clientWidth, form.clientHeight);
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
  static void onWindowEvent(Fl_Widget*, void* data) {
    auto* self = static_cast<FormWindow*>(data);
    // Escape presses the form's cancel button; the close box closes the form.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
      self->form_.pressEscape();
    } else {
      self->form_.close();
    }
    self->host_.refreshAll();
  }

  static void onWidget(Fl_Widget* widget, void* data) {
    auto* self = static_cast<FormWindow*>(data);
    self->dispatch(widget);
  }

  void dispatch(Fl_Widget* widget) {
    Control* control = controlFor(widget);
    if (!control) return;
    switch (control->kind) {
      case ControlKind::Edit:
      case ControlKind::SpinEdit:
        control->setText(static_cast<Fl_Input*>(widget)->value());
        break;
      default:
        form_.click(control->name);
        break;
    }
    host_.refreshAll();
  }

  Control* controlFor(Fl_Widget* widget) {
    for (auto& [control, w] : widgets_)
      if (w == widget) return control;
    return nullptr;
  }

  void buildChildren(const std::string& parent) {
    std::vector<Control*> children;
    for (auto& c : form_.controls())
      if (c.parent == parent && c.kind != ControlKind::Hidden) children.push_back(&c);
    // Widgets that take no focus first, then the rest in focus order: FLTK
    // moves the focus in the order the widgets were made.
    std::stable_sort(children.begin(), children.end(),
                     [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
    for (Control* c : children) build(*c);
  }

  void build(Control& c) {
    const forms::Rect r = form_.absoluteRect(c);
    const FontSpec font = fontFor(c.font);
    Fl_Widget* widget = nullptr;
    switch (c.kind) {
      case ControlKind::Label:
      case ControlKind::Link: {
        auto* label = new ClickableLabel(r.left, r.top, r.width, r.height, c.kind == ControlKind::Link, c.handCursor);
        label->box(FL_NO_BOX);
        // Labels size themselves to their text, so a caption wider in this
        // font than its design width is drawn whole rather than cut.
        // A label marked clipped keeps to its design width, where its
        // neighbour starts right after it.
        label->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | (c.wordWrap ? FL_ALIGN_WRAP : 0) |
                     (c.clipCaption ? FL_ALIGN_CLIP : 0));
        if (c.kind == ControlKind::Link) label->labelcolor(FL_BLUE);
        widget = label;
        break;
      }
      case ControlKind::Edit: {
        auto* input = new Fl_Input(r.left, r.top, r.width, r.height);
        input->when(FL_WHEN_CHANGED);
        input->textfont(font.face);
        input->textsize(font.size);
        widget = input;
        break;
      }
      case ControlKind::SpinEdit: {
        const int arrows = 16;
        auto* field = new SpinField(r.left, r.top, r.width - arrows, r.height);
        field->when(FL_WHEN_CHANGED);
        field->textfont(font.face);
        field->textsize(font.size);
        field->onUnfocus = [this] {
          form_.focusLeft();
          host_.refreshAll();
        };
        Control* target = &c;
        auto* up = new Fl_Repeat_Button(r.left + r.width - arrows, r.top, arrows, r.height / 2, "@-18>");
        auto* down = new Fl_Repeat_Button(r.left + r.width - arrows, r.top + r.height / 2, arrows, r.height - r.height / 2,
                                          "@-12>");
        up->labelsize(8);
        down->labelsize(8);
        stepButtons_.push_back({up, target, +1});
        stepButtons_.push_back({down, target, -1});
        up->callback(onStep, this);
        down->callback(onStep, this);
        widget = field;
        break;
      }
      case ControlKind::Button:
        widget = new Fl_Button(r.left, r.top, r.width, r.height);
        break;
      case ControlKind::Radio: {
        auto* radio = new Fl_Round_Button(r.left, r.top, r.width, r.height);
        radio->type(FL_RADIO_BUTTON);
        widget = radio;
        break;
      }
      case ControlKind::CheckBox:
        widget = new Fl_Check_Button(r.left, r.top, r.width, r.height);
        break;
      case ControlKind::Panel: {
        auto* group = new Fl_Group(r.left, r.top, r.width, r.height);
        group->box(FL_UP_BOX);
        buildChildren(c.name);
        group->end();
        widget = group;
        break;
      }
      case ControlKind::HorizontalLine:
      case ControlKind::VerticalLine: {
        auto* line = new Fl_Box(r.left, r.top, r.width, r.height);
        line->box(FL_THIN_DOWN_FRAME);
        widget = line;
        break;
      }
      case ControlKind::Hidden:
        return;
    }
    widget->labelfont(font.face);
    widget->labelsize(font.size);
    if (c.kind != ControlKind::Panel && c.kind != ControlKind::HorizontalLine && c.kind != ControlKind::VerticalLine)
      widget->callback(onWidget, this);
    if (c.kind == ControlKind::Label || c.kind == ControlKind::Link || c.kind == ControlKind::HorizontalLine ||
        c.kind == ControlKind::VerticalLine)
      widget->visible_focus(0);
    widgets_.emplace_back(&c, widget);
    refreshWidget(c, *widget);
  }

  struct StepButton {
    Fl_Widget* button;
    Control* control;
    int delta;
  };

  static void onStep(Fl_Widget* button, void* data) {
    auto* self = static_cast<FormWindow*>(data);
    for (auto& step : self->stepButtons_)
      if (step.button == button) step.control->step(step.delta);
    self->host_.refreshAll();
  }

  void refreshWidget(const Control& c, Fl_Widget& w) {
    const forms::Rect r = form_.absoluteRect(c);
    if (c.kind != ControlKind::SpinEdit && (w.x() != r.left || w.y() != r.top)) w.position(r.left, r.top);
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
    for (auto& step : stepButtons_)
      if (step.control == &c) c.enabled ? step.button->activate() : step.button->deactivate();
  }

  forms::Form& form_;
  FltkFormHost& host_;
  std::unique_ptr<Fl_Double_Window> window_;
  std::vector<std::pair<Control*, Fl_Widget*>> widgets_;
  std::vector<StepButton> stepButtons_;
};

FltkFormHost::FltkFormHost(platform::FltkUi& ui) { ui.beforeMessages = [this] { refreshAll(); }; }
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
