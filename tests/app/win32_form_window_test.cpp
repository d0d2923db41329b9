// The Win32 host of the forms in real windows (cross-built, run under Wine
// on a display): the Tab key visits the main window's focus order with the
// Build For panel as one stop and the arrow keys moving within it, Up and
// Down step a spin edit, and a handler that fails shows the program's error
// report while the form goes on. What the windows show is read back through
// the Win32 API; the keys go through the host's own message loop, from a
// timer that runs one step per tick.
#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/app_info.h"
#include "formats/wide_text.h"
#include "support/app_fixture.h"
#include "views/win32/win32_form_host.h"

namespace tx::win32view {
namespace {

using forms::Control;
using forms::ControlKind;
using tx::testing::AppFixture;

// One step of a script: true when done, false to be tried again next tick.
using Step = std::function<bool()>;

// Runs steps from the message loop of whatever window is shown, one per
// tick. A script that has not ended after 30 seconds runs `giveUp`, which
// must close what is shown so that the test ends and says what never came.
class Script {
 public:
  Script(std::deque<Step> steps, std::function<void()> giveUp) : steps_(std::move(steps)), giveUp_(std::move(giveUp)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 50, onTick);
  }
  ~Script() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;
  bool finished() const { return steps_.empty(); }

 private:
  static void CALLBACK onTick(HWND, UINT, UINT_PTR, DWORD) {
    Script* self = current_;
    if (!self || self->running_ || self->steps_.empty()) return;
    self->running_ = true;  // a step may run a loop of its own
    if (++self->ticks_ > 600) {
      self->steps_.clear();
      self->giveUp_();
    } else if (self->steps_.front()()) {
      self->steps_.pop_front();
    }
    self->running_ = false;
  }

  static inline Script* current_ = nullptr;
  std::deque<Step> steps_;
  std::function<void()> giveUp_;
  UINT_PTR timer_ = 0;
  int ticks_ = 0;
  bool running_ = false;
};

std::string textOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return wide::narrow(text);
}

// Posts a key press to the window with the focus, as the keyboard would.
void key(WPARAM virtualKey) {
  const HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, virtualKey, 1);
  PostMessageW(focus, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}

// Closes a form from inside its loop: the loop looks at the form after
// each message.
void closeForm(forms::Form& form, HWND window) {
  form.close();
  PostMessageW(window, WM_NULL, 0, 0);
}

class Win32FormWindows : public ::testing::Test {
 protected:
  void SetUp() override { f.main().formHost = &host; }
  void TearDown() override { f.main().formHost = nullptr; }

  // The control whose window has the focus, found by its place on the form.
  std::string focused(const forms::Form& form) const {
    const HWND focus = GetFocus();
    if (!focus || !ui.mainWindow) return "";
    RECT r{};
    GetWindowRect(focus, &r);
    MapWindowPoints(HWND_DESKTOP, GetAncestor(focus, GA_ROOT), reinterpret_cast<POINT*>(&r), 2);
    for (const Control& c : form.controls()) {
      const forms::Rect at = host.scale().toScreen(form.absoluteRect(c));
      if (c.kind != ControlKind::Panel && at.left == r.left && at.top == r.top) return c.name;
    }
    return "?";
  }

  AppFixture f;
  platform::Win32Ui ui;
  Win32FormHost host{ui};
};

TEST_F(Win32FormWindows, TabVisitsTheFocusOrderAndArrowsMoveWithinThePanel) {
  auto& m = f.main();
  // Expected from the form: every enabled control of its focus order, with
  // a panel of radio buttons as one stop at its checked button.
  std::vector<std::string> expected;
  for (const Control* c : m.focusOrder())
    if (c->enabled && (c->kind != ControlKind::Radio || c->checked)) expected.push_back(c->name);
  ASSERT_EQ(expected.front(), "mainbrowse");

  std::vector<std::string> visited;
  std::string afterUp, afterDownDown, columnsUp, columnsDown;
  bool windowsCheckedAfterUp = false;
  // Presses Tab until the control has the focus (at most 20 times).
  const auto tabTo = [this, &m](const std::string& name) {
    return Step([this, &m, name, tries = 0]() mutable {
      if (focused(m) == name || ++tries > 20) return true;
      key(VK_TAB);
      return false;
    });
  };
  // One key a tick: a key goes to the window that has the focus when it is
  // posted.
  const auto press = [](WPARAM virtualKey) { return Step([virtualKey] { key(virtualKey); return true; }); };
  std::deque<Step> steps;
  steps.push_back([this] { return ui.mainWindow && IsWindowVisible(ui.mainWindow) && GetFocus(); });
  for (std::size_t i = 0; i <= expected.size(); ++i)
    steps.push_back([&] {
      visited.push_back(focused(m));
      key(VK_TAB);
      return true;
    });
  steps.push_back(tabTo("bothbutton"));
  steps.push_back(press(VK_UP));
  steps.push_back([&] {
    afterUp = focused(m);
    windowsCheckedAfterUp = m.windowsbutton.checked && !m.bothbutton.checked;
    key(VK_DOWN);
    return true;
  });
  steps.push_back(press(VK_DOWN));
  steps.push_back([&] { afterDownDown = focused(m); return true; });
  steps.push_back(tabTo("columns"));
  steps.push_back(press(VK_UP));
  steps.push_back([&] { columnsUp = m.columns.text; key(VK_DOWN); return true; });
  steps.push_back(press(VK_DOWN));
  steps.push_back([&] {
    columnsDown = m.columns.text;
    closeForm(m, ui.mainWindow);
    return true;
  });
  Script script(std::move(steps), [&] { closeForm(m, ui.mainWindow); });
  host.runMain(m);
  EXPECT_TRUE(script.finished()) << "the script timed out";

  expected.push_back(expected.front());  // and round again
  EXPECT_EQ(::testing::PrintToString(visited), ::testing::PrintToString(expected));
  EXPECT_EQ(afterUp, "windowsbutton");
  EXPECT_TRUE(windowsCheckedAfterUp) << "the arrow chooses the button it moves to";
  EXPECT_EQ(afterDownDown, "webbutton");  // past "Both", round to the first
  EXPECT_TRUE(m.webbutton.checked);
  EXPECT_FALSE(m.bothbutton.checked);
  EXPECT_EQ(columnsUp, "5");
  EXPECT_EQ(columnsDown, "3");
}

// The child window of `parent` that shows `caption`, if any.
HWND childWithText(HWND parent, const std::string& caption) {
  struct Search {
    std::string caption;
    HWND found = nullptr;
  } search{caption};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        if (textOf(child) != s.caption) return TRUE;
        s.found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The labels of `form`, shown in `window`, whose caption does not fit the
// label's window in the font it was given: a one-line caption wider than
// the window, or a wrapped one that, broken at the window's width, is
// taller. Counts the labels measured; labels without a window showing
// their caption go to `missing`.
std::vector<std::string> clippedLabels(const forms::Form& form, HWND window, int& measured,
                                       std::vector<std::string>& missing) {
  std::vector<std::string> clipped;
  for (const Control& c : form.controls()) {
    if ((c.kind != ControlKind::Label && c.kind != ControlKind::Link) || !c.visible || c.caption.empty()) continue;
    const HWND label = childWithText(window, c.caption);
    if (!label) {
      missing.push_back(c.name);
      continue;
    }
    RECT shown{};
    GetClientRect(label, &shown);
    const HDC dc = GetDC(label);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    const std::wstring caption = wide::widen(c.caption);
    RECT needed{0, 0, c.wordWrap ? shown.right : 0, 0};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &needed,
              DT_CALCRECT | (c.wordWrap ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    ++measured;
    if (needed.right > shown.right || needed.bottom > shown.bottom)
      clipped.push_back(c.name + " \"" + c.caption + "\" needs " + std::to_string(needed.right) + " x " +
                        std::to_string(needed.bottom) + ", has " + std::to_string(shown.right) + " x " +
                        std::to_string(shown.bottom));
  }
  return clipped;
}

// Every label of both windows shows its whole caption in the font this
// face chose (the faces that stand in for the design's are wider than it).
TEST_F(Win32FormWindows, EveryLabelOfBothWindowsShowsItsWholeCaption) {
  auto& m = f.main();
  auto& options = f.options();
  std::vector<std::string> clippedMain, clippedOptions, missing;
  int measuredMain = 0, measuredOptions = 0;
  HWND optionsWindow = nullptr;
  std::deque<Step> steps;
  steps.push_back([&] {
    if (!ui.mainWindow || !IsWindowVisible(ui.mainWindow)) return false;
    clippedMain = clippedLabels(m, ui.mainWindow, measuredMain, missing);
    // The Options button's click, as the button sends it: the dialog's
    // modal loop then runs the next steps.
    const HWND button = childWithText(ui.mainWindow, m.control("optionbutton").caption);
    if (button)
      PostMessageW(ui.mainWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    return true;
  });
  steps.push_back([&] {
    optionsWindow = FindWindowW(nullptr, L"Tessellix Options");
    if (!optionsWindow || !IsWindowVisible(optionsWindow)) return false;
    clippedOptions = clippedLabels(options, optionsWindow, measuredOptions, missing);
    closeForm(options, optionsWindow);
    return true;
  });
  steps.push_back([&] {
    if (IsWindow(optionsWindow) && IsWindowVisible(optionsWindow)) return false;
    closeForm(m, ui.mainWindow);
    return true;
  });
  Script script(std::move(steps), [&] {
    if (optionsWindow) closeForm(options, optionsWindow);
    closeForm(m, ui.mainWindow);
  });
  host.runMain(m);
  EXPECT_TRUE(script.finished()) << "the script timed out";

  EXPECT_GE(measuredMain, 10) << "the main window's labels were not found";
  EXPECT_GE(measuredOptions, 5) << "the options dialog's labels were not found";
  EXPECT_EQ(::testing::PrintToString(missing), "{}") << "labels without a window showing their caption";
  EXPECT_EQ(::testing::PrintToString(clippedMain), "{}");
  EXPECT_EQ(::testing::PrintToString(clippedOptions), "{}");
}

// A planted handler that fails: the program's error report shows its text,
// the form goes on, and its window shows what the handler changed first.
TEST_F(Win32FormWindows, AFailingHandlerIsReportedAndTheProgramGoesOn) {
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

  HWND window = nullptr, buttonWindow = nullptr;
  std::string reportCaption, reportText, captionAfter;
  bool shownAfter = false;
  const auto reportBox = [] {
    const HWND box = FindWindowW(L"#32770", wide::widen(formats::kApplicationTitle).c_str());
    return box && IsWindowVisible(box) ? box : nullptr;
  };
  std::deque<Step> steps;
  steps.push_back([&] {
    window = FindWindowW(nullptr, L"Planted");
    if (!window || !IsWindowVisible(window)) return false;
    buttonWindow = FindWindowExW(window, nullptr, L"Button", nullptr);
    if (!buttonWindow) return false;
    // The click's notification, as the button sends it.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(buttonWindow), BN_CLICKED),
                 reinterpret_cast<LPARAM>(buttonWindow));
    return true;
  });
  steps.push_back([&] {
    const HWND box = reportBox();
    if (!box) return false;
    reportCaption = textOf(box);
    reportText = textOf(GetDlgItem(box, 0xFFFF));  // the box's text
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  steps.push_back([&] {
    if (reportBox()) return false;
    shownAfter = form.shown;
    captionAfter = textOf(buttonWindow);
    closeForm(form, window);
    return true;
  });
  Script script(std::move(steps), [&] {
    if (const HWND box = reportBox()) PostMessageW(box, WM_COMMAND, IDOK, 0);
    if (window) closeForm(form, window);
  });
  host.runMain(form);
  EXPECT_TRUE(script.finished()) << "the script timed out";

  EXPECT_EQ(reportCaption, formats::kApplicationTitle);
  EXPECT_EQ(reportText, "The disk is full.");
  EXPECT_TRUE(shownAfter);
  EXPECT_EQ(captionAfter, "Failed");
}

}  // namespace
}  // namespace tx::win32view
