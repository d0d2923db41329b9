// The FLTK face of the forms in real windows (under Xvfb, no window
// manager): every label's caption fits its box in the face's font, the Tab
// key and the arrow keys move as the forms say, and a handler that fails is
// reported while the program goes on.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "formats/app_info.h"
#include "support/app_fixture.h"
#include "views/fltk/fltk_form_host.h"
#include "views/fltk/fonts.h"

namespace tx::view {
namespace {

using forms::Control;
using forms::ControlKind;
using tx::testing::AppFixture;

// "&&" shows as one "&".
std::string shown(std::string caption) {
  for (auto at = caption.find("&&"); at != std::string::npos; at = caption.find("&&", at + 1)) caption.erase(at, 1);
  return caption;
}

// The room a caption has: a radio button's or check box's indicator comes
// off its width.
int captionRoom(const Control& c) {
  constexpr int kIndicator = 17;
  return c.kind == ControlKind::Radio || c.kind == ControlKind::CheckBox ? c.rect.width - kIndicator : c.rect.width;
}

struct Measured {
  std::string form, control, caption;
  int width, height, roomWidth, roomHeight;
};

// Every caption of a form as the face draws it: single-line captions by
// width, word-wrapped ones by the height they need at their width.
void measure(const forms::Form& form, const std::string& formName, std::vector<Measured>& out) {
  for (const Control& c : form.controls()) {
    const bool captioned = c.kind == ControlKind::Label || c.kind == ControlKind::Link ||
                           c.kind == ControlKind::Radio || (c.kind == ControlKind::CheckBox && c.caption != " ");
    if (!captioned || c.caption.empty()) continue;
    const FontSpec font = fontFor(c.font);
    fl_font(font.face, font.size);
    const std::string text = shown(c.caption);
    int w = c.wordWrap ? c.rect.width : 0, h = 0;
    fl_measure(text.c_str(), w, h, 0);
    out.push_back({formName, c.name, text, w, h, captionRoom(c), c.rect.height});
  }
}

class FormWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display";
    f.main().formHost = &host;
  }
  void TearDown() override { f.main().formHost = nullptr; }

  // Runs `inside` on the shown form from the event loop, then closes it.
  void whileShown(forms::Form& form, std::function<void(Fl_Window&)> inside) {
    struct Call {
      std::function<void(Fl_Window&)> inside;
      forms::Form* form;
      FltkFormHost* host;
      bool ran = false;
    } call{std::move(inside), &form, &host};
    Fl::add_timeout(0.2, [](void* data) {
      auto* c = static_cast<Call*>(data);
      if (Fl_Window* window = Fl::modal(); window && !c->ran) {
        c->ran = true;
        c->inside(*window);
      }
      c->host->runHandler([c] { c->form->close(); });
    }, &call);
    host.showModal(form);
    EXPECT_TRUE(call.ran);
  }

  AppFixture f;
  platform::FltkUi ui;
  FltkFormHost host{ui};
};

TEST_F(FormWindows, EveryCaptionFitsItsBoxInTheFacesFont) {
  Fl_Window probe(10, 10);  // fonts are measured on an open display
  probe.show();
  std::vector<Measured> all;
  measure(f.main(), "main window", all);
  // The options dialog in both layouts: the completion label's caption differs.
  for (const bool windows : {false, true}) {
    bool picturechanged = false;
    options::Toptmenu::Opening opening;
    opening.windowsBuild = windows;
    f.options().prepare(opening, picturechanged);
    measure(f.options(), windows ? "options, Windows" : "options, web", all);
  }
  ASSERT_GT(all.size(), 20u);
  for (const auto& m : all) {
    std::printf("%-17s %-18s %3d x %2d in %3d x %2d  %s\n", m.form.c_str(), m.control.c_str(), m.width, m.height,
                m.roomWidth, m.roomHeight, m.caption.c_str());
    EXPECT_LE(m.width, m.roomWidth) << m.form << ": " << m.control << " \"" << m.caption << "\"";
    // A line's height counts the leading below the descenders.
    EXPECT_LE(m.height, m.roomHeight + 1) << m.form << ": " << m.control << " \"" << m.caption << "\"";
  }
}

// The control whose widget has the focus, found by its place on the form.
std::string focused(const forms::Form& form) {
  const Fl_Widget* widget = Fl::focus();
  if (!widget) return "";
  for (const Control& c : form.controls()) {
    const forms::Rect r = form.absoluteRect(c);
    if (c.kind != ControlKind::Panel && widget->x() == r.left && widget->y() == r.top) return c.name;
  }
  return "?";
}

// The widget at a control's place on the form.
Fl_Widget* widgetOf(Fl_Group& group, const forms::Form& form, const std::string& name) {
  const forms::Rect r = form.absoluteRect(form.control(name));
  for (int i = 0; i < group.children(); ++i) {
    Fl_Widget* child = group.child(i);
    if (child->x() == r.left && child->y() == r.top && child->w() == r.width) return child;
    if (Fl_Group* inner = child->as_group())
      if (Fl_Widget* found = widgetOf(*inner, form, name)) return found;
  }
  return nullptr;
}

void key(Fl_Window& window, int keysym) {
  Fl::e_keysym = keysym;
  Fl::e_state = 0;
  Fl::e_length = 0;
  Fl::e_text = const_cast<char*>("");
  Fl::handle(FL_KEYBOARD, &window);
}

TEST_F(FormWindows, TabVisitsTheFocusOrderAndArrowsMoveWithinThePanel) {
  // Expected from the form: every enabled control of its focus order, with
  // a panel of radio buttons as one stop at its checked button.
  std::vector<std::string> expected;
  for (const Control* c : f.main().focusOrder())
    if (c->enabled && (c->kind != ControlKind::Radio || c->checked)) expected.push_back(c->name);
  ASSERT_EQ(expected.front(), "mainbrowse");

  std::vector<std::string> visited;
  std::string afterUp, afterDownDown, columnsUp, columnsDown;
  whileShown(f.main(), [&](Fl_Window& window) {
    widgetOf(window, f.main(), "mainbrowse")->take_focus();
    for (std::size_t i = 0; i <= expected.size(); ++i) {
      visited.push_back(focused(f.main()));
      key(window, FL_Tab);
    }
    // To the Build For panel, then the arrows.
    for (int i = 0; i < 20 && focused(f.main()) != "bothbutton"; ++i) key(window, FL_Tab);
    key(window, FL_Up);
    afterUp = focused(f.main());
    key(window, FL_Down);
    key(window, FL_Down);
    afterDownDown = focused(f.main());
    for (int i = 0; i < 20 && focused(f.main()) != "columns"; ++i) key(window, FL_Tab);
    key(window, FL_Up);
    columnsUp = f.main().columns.text;
    key(window, FL_Down);
    key(window, FL_Down);
    columnsDown = f.main().columns.text;
  });
  expected.push_back(expected.front());  // and round again
  EXPECT_EQ(::testing::PrintToString(visited), ::testing::PrintToString(expected));
  EXPECT_EQ(afterUp, "windowsbutton");
  EXPECT_EQ(afterDownDown, "webbutton");  // past "Both", round to the first
  EXPECT_TRUE(f.main().webbutton.checked);
  EXPECT_FALSE(f.main().bothbutton.checked);
  EXPECT_EQ(columnsUp, "5");
  EXPECT_EQ(columnsDown, "3");
}

// A planted handler that fails: the program's error report shows its text,
// the form goes on, and the windows show what the handler changed first.
TEST_F(FormWindows, AFailingHandlerIsReportedAndTheProgramGoesOn) {
  forms::Form form("Planted", 200, 100);
  Control planted;
  planted.name = "fail";
  planted.kind = ControlKind::Button;
  planted.rect = {10, 10, 80, 25};
  planted.caption = "Fail";
  planted.tabOrder = 0;
  Control& button = form.add(planted);
  button.onClick = [&] {
    button.caption = "Failed";
    throw std::runtime_error("The disk is full.");
  };
  struct Box {
    std::string caption, text;
  } box;
  std::string captionAfter;
  bool shownAfter = false;
  whileShown(form, [&](Fl_Window& window) {
    // The report is a modal box of its own: read it from the loop, close it.
    Fl::add_timeout(0.2, [](void* data) {
      auto* b = static_cast<Box*>(data);
      Fl_Window* report = Fl::modal();
      if (!report) return;
      b->caption = report->label() ? report->label() : "";
      for (int i = 0; i < report->children(); ++i)
        if (const char* l = report->child(i)->label(); l && std::string(l).size() > 3) b->text = l;
      report->hide();
    }, &box);
    window.child(0)->do_callback();
    shownAfter = form.shown;
    captionAfter = window.child(0)->label() ? window.child(0)->label() : "";
  });
  EXPECT_EQ(box.caption, formats::kApplicationTitle);
  EXPECT_EQ(box.text, "The disk is full.");
  EXPECT_TRUE(shownAfter);
  EXPECT_EQ(captionAfter, "Failed");
}

}  // namespace
}  // namespace tx::view
