// tessellix.exe under Wine in a real window of the test's own X server: the
// main window is captioned "Tessellix", has the layout's client size, the
// beige background and its buttons where the layout puts them; Escape and
// the close box end it; the options dialog opens over it and closes by its
// OK button; a message box is read through the box report. The expected
// positions come from the forms themselves, built here on test faces.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <utility>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "player/x_session.h"
#include "share/send_to_friend.h"
#include "support/app_fixture.h"
#include "support/temp_dir.h"
#include "windows/wine.h"

namespace tx::forms {
// For the failure messages.
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "RGB(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
}  // namespace tx::forms

namespace tx::app {
namespace {

using namespace std::chrono_literals;
using namespace tx::player::testing;
using tx::testing::TempDir;
using tx::testing::winePath;

using Color = forms::Rgb;

std::string at(int v) { return std::to_string(v); }

// A shown top-level window: its X id and its client area on the screen.
struct ShownWindow {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

class MakerWindowTest : public ::testing::Test {
 protected:
  // Each test has a Wine server of its own, on its own display.
  void SetUp() override { tx::testing::endWineServer(); }

  ~MakerWindowTest() override {
    if (program_.pid > 0) stopProgram(program_.pid);
    tx::testing::endWineServer();  // before this test's display goes
  }

  void start(const std::string& programFolder = TX_PROGRAM_DIR, std::map<std::string, std::string> env = {}) {
    env.insert({{"DISPLAY", x.display()},
                {"WINEPREFIX", TX_WINEPREFIX},
                {"WINEDEBUG", "-all"},
                {"TX_UI_REPORT", winePath(report)},
                {"TX_UI_PAINTED", winePath(paintedLog)}});
    std::filesystem::remove(paintedLog);  // each run's drawings from its start
    program_ = spawnProgram({"wine", programFolder + "/tessellix.exe"}, env, dir.file("stdout.txt"),
                            dir.file("stderr.txt"));
  }

  // The exit status once the program has ended, or nothing after `limit`.
  std::optional<int> ended(std::chrono::milliseconds limit = 15s) {
    const auto status = waitForExit(program_.pid, limit);
    if (status) program_.pid = -1;
    return status;
  }

  // What an X helper prints.
  std::string output(const std::vector<std::string>& argv) const {
    const std::string file = dir.file("x-output.txt");
    const Spawned helper = spawnProgram(argv, {{"DISPLAY", x.display()}}, file, "/dev/null");
    if (!waitForExit(helper.pid, 20s)) stopProgram(helper.pid);
    return readText(file);
  }

  // The first visible window of that exact title, once it is there.
  std::optional<ShownWindow> waitForWindow(const std::string& title, std::chrono::seconds limit = 60s) const {
    const auto deadline = Clock::now() + limit;
    do {
      std::istringstream ids(output({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}));
      ShownWindow w;
      if (ids >> w.id) {
        std::istringstream info(output({"xwininfo", "-id", w.id}));
        for (std::string line; std::getline(info, line);) {
          const auto value = [&line](const char* key, int& into) {
            if (line.find(key) != std::string::npos) into = std::stoi(line.substr(line.find(':') + 1));
          };
          value("Absolute upper-left X", w.x);
          value("Absolute upper-left Y", w.y);
          value("Width", w.width);
          value("Height", w.height);
        }
        return w;
      }
      std::this_thread::sleep_for(200ms);
    } while (Clock::now() < deadline);
    return std::nullopt;
  }

  // A form's window, once it has drawn: found at the first look.
  std::optional<ShownWindow> formWindow(const std::string& title) const {
    EXPECT_TRUE(waitForPainted("window " + title, 60s)) << "\"" << title << "\" never drew:\n" << readText(paintedLog);
    return waitForWindow(title, 5s);
  }

  bool gone(const std::string& title, std::chrono::seconds limit = 10s) const {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (output({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).empty()) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  void press(const ShownWindow& w, const std::string& key) const {
    ASSERT_EQ(x.run({"xdotool", "windowfocus", "--sync", w.id}), 0);
    ASSERT_EQ(x.run({"xdotool", "key", key}), 0);
  }

  // A click at the middle of a control, in the window's client coordinates.
  void click(const ShownWindow& w, const forms::Rect& r) const {
    ASSERT_EQ(x.run({"xdotool", "mousemove", at(w.x + r.left + r.width / 2), at(w.y + r.top + r.height / 2), "click", "1"}),
              0);
  }

  // The screen once the program has reported `line` in its painted report
  // ("window CAPTION": that form's window and its controls have drawn and
  // the display has them; "preview PATH"), after the `count`th report
  // `afterReport` when one is named. When the line does not come, the
  // failure says so and the screen as it is then is returned for the
  // caller's checks.
  Screenshot paintedScreen(const std::string& line, const std::string& afterReport = {}, int count = 0,
                           std::chrono::seconds limit = 30s) const {
    EXPECT_TRUE(waitForPainted(line, limit, afterReport, count))
        << "no \"" << line << "\" in the painted report:\n" << readText(paintedLog);
    return takeScreenshot(x, dir.folder());
  }

  // Whether `line` came within the limit (see painted).
  bool waitForPainted(const std::string& line, std::chrono::milliseconds limit, const std::string& afterReport = {},
                      int count = 0) const {
    const auto deadline = Clock::now() + limit;
    while (!painted(line, afterReport, count))
      if (Clock::now() < deadline) std::this_thread::sleep_for(10ms);
      else return false;
    return true;
  }

  // Whether the painted report has `line` after its `count`th line "report
  // `afterReport`" (anywhere when none is named).
  bool painted(const std::string& line, const std::string& afterReport, int count) const {
    std::istringstream lines(readText(paintedLog));
    int reports = 0;
    for (std::string l; std::getline(lines, l);) {
      if (!afterReport.empty() && l == "report " + afterReport) ++reports;
      else if (l == line && reports >= count) return true;
    }
    return false;
  }

  static Color colourAt(const Screenshot& shot, const ShownWindow& w, int clientX, int clientY) {
    const std::uint8_t* p = shot.pixel(w.x + clientX, w.y + clientY);
    return {p[0], p[1], p[2]};
  }

  // The program's forms on test faces: where the layout puts each control,
  // and the colour of the hidden base form that both windows take.
  tx::testing::AppFixture model;
  const Color kBeige = model.app->rootdlg.color;

  TempDir dir;
  XServer x{"1024x768x24"};
  std::string report = dir.file("boxes.txt");
  std::string paintedLog = dir.file("painted.txt");
  Spawned program_;
};

// Points of the main window's client area that no control covers.
std::vector<std::pair<int, int>> backgroundPoints(const Tpfmain& form) {
  const std::vector<std::pair<int, int>> points{{5, 5}, {540, 100}, {540, 250}, {5, 200}, {595, 365}};
  for (const auto& [px, py] : points)
    for (const auto& c : form.controls()) {
      const forms::Rect r = form.absoluteRect(c);
      EXPECT_FALSE(c.visible && px >= r.left && px < r.left + r.width && py >= r.top && py < r.bottom())
          << px << "," << py << " lies on " << c.name;
    }
  return points;
}

// The lines of the last report of that caption in the box report (the
// text after the caption, up to its empty line), once there are `count`
// of them; empty when they did not come within the limit.
std::vector<std::string> lastReport(const std::string& reportFile, const std::string& caption, int count,
                                    std::chrono::seconds limit = 30s) {
  const auto deadline = Clock::now() + limit;
  do {
    std::istringstream lines(readText(reportFile));
    std::vector<std::string> last;
    int seen = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line != caption) continue;
      ++seen;
      last.clear();
      while (std::getline(lines, line) && !line.empty()) last.push_back(line);
    }
    if (seen >= count) return last;
    std::this_thread::sleep_for(100ms);
  } while (Clock::now() < deadline);
  return {};
}

TEST_F(MakerWindowTest, MainWindowIsBeigeWithTheLayoutsButtonsAndEscapeEndsIt) {
  start();
  const auto w = formWindow("Tessellix");
  ASSERT_TRUE(w) << readText(dir.file("stderr.txt"));
  const Tpfmain& form = model.main();
  // Without a window manager the X window is the client area alone.
  EXPECT_EQ(w->width, form.clientWidth);
  EXPECT_EQ(w->height, form.clientHeight);

  const auto background = backgroundPoints(form);
  const Screenshot shot = paintedScreen("window Tessellix");
  for (const auto& [px, py] : background) EXPECT_EQ(colourAt(shot, *w, px, py), kBeige) << "at " << px << "," << py;

  int buttons = 0;
  for (const auto& c : form.controls()) {
    if (c.kind != forms::ControlKind::Button) continue;
    ++buttons;
    const forms::Rect r = form.absoluteRect(c);
    const int middle = r.top + r.height / 2;
    SCOPED_TRACE(c.name);
    EXPECT_NE(colourAt(shot, *w, r.left + 3, middle), kBeige) << "the button's face just inside its left edge";
    EXPECT_NE(colourAt(shot, *w, r.left + r.width - 4, middle), kBeige) << "just inside its right edge";
    EXPECT_EQ(colourAt(shot, *w, r.left - 3, middle), kBeige) << "just left of it";
    EXPECT_EQ(colourAt(shot, *w, r.left + r.width + 2, middle), kBeige) << "just right of it";
    EXPECT_EQ(colourAt(shot, *w, r.left + r.width / 2, r.top - 3), kBeige) << "just above it";
  }
  EXPECT_EQ(buttons, 8);

  press(*w, "Escape");
  EXPECT_EQ(ended(), 0) << "Escape ends the program";
}

TEST_F(MakerWindowTest, TabReachesThePictureBoxAndMakePuzzleReportsAMissingPictureInABox) {
  start();
  const auto w = formWindow("Tessellix");
  ASSERT_TRUE(w) << "no main window; the program said: " << readText(dir.file("stderr.txt"));
  // The focus starts on Browse; Tab moves it to the picture box.
  press(*w, "Tab");
  ASSERT_EQ(x.run({"xdotool", "type", "--delay", "20", "C:\\nowhere\\cat.jpg"}), 0);
  click(*w, model.main().absoluteRect(model.main().compilebutton));
  const auto box = waitForWindow("File Does Not Exist", 20s);
  ASSERT_TRUE(box) << "Make Puzzle was enabled by the typed path and reports it";
  EXPECT_EQ(readText(report), "File Does Not Exist\nFile: C:\\nowhere\\cat.jpg does not exist.\n\n");
  press(*box, "Return");
  EXPECT_TRUE(gone("File Does Not Exist"));
  press(*w, "Escape");
  EXPECT_EQ(ended(), 0);
}

TEST_F(MakerWindowTest, BrowseOpensThePictureDialogOverTheWindowAndPutsTheChosenPathInThePictureBox) {
  // A file the dialog accepts (it must exist) that does not load as a picture.
  tx::testing::writeFile(dir.file("Broken.gif"), "not a picture");
  const std::string chosen = winePath(dir.file("Broken.gif"));
  start();
  const auto w = formWindow("Tessellix");
  ASSERT_TRUE(w) << "no main window; the program said: " << readText(dir.file("stderr.txt"));
  click(*w, model.main().absoluteRect(model.main().control("mainbrowse")));
  const auto dialog = waitForWindow("Open", 30s);
  ASSERT_TRUE(dialog) << "the picture dialog, which has no title of its own";
  const int slack = 40;
  EXPECT_NEAR(dialog->x + dialog->width / 2, w->x + w->width / 2, slack) << "centred over the main window";
  EXPECT_NEAR(dialog->y + dialog->height / 2, w->y + w->height / 2, slack);
  // The file name box has the focus.
  ASSERT_EQ(x.run({"xdotool", "type", "--delay", "20", chosen}), 0);
  press(*dialog, "Return");
  EXPECT_TRUE(gone("Open"));
  click(*w, model.main().absoluteRect(model.main().compilebutton));
  const auto box = waitForWindow("Picture Not Valid", 20s);
  ASSERT_TRUE(box) << readText(report);
  EXPECT_EQ(lastReport(report, "Picture Not Valid", 1),
            std::vector<std::string>{"File: " + chosen + " is not a valid picture file."});
  press(*box, "Return");
  EXPECT_TRUE(gone("Picture Not Valid"));
  press(*w, "Escape");
  EXPECT_EQ(ended(), 0);
}

// The file dialogs' titles, as the system has them: the picture dialog's
// own ("Open", it has none of its own) and Save To's. A picture chosen in a
// folder makes the next run's picture dialog open in that folder.
TEST_F(MakerWindowTest, FileDialogsHaveTheirTitlesAndThePictureDialogOpensWhereAPictureWasChosen) {
  // The prefix's settings folder, removed afterwards: Wine sets APPDATA itself.
  const std::filesystem::path settings = tx::testing::wineTempFolder().parent_path() / "AppData/Roaming/Tessellix";
  struct Removed {
    std::filesystem::path folder;
    ~Removed() { std::filesystem::remove_all(folder); }
  } removed{settings};
  std::filesystem::remove_all(settings);
  std::filesystem::create_directories(dir.file("A"));
  tx::testing::writeFile(dir.file("A/Cat.gif"), "GIF89a");
  const std::string picture = winePath(dir.file("A/Cat.gif"));
  model.main().optionbuttonClick();  // the options dialog as the program opens it
  const options::Toptmenu& dialog = model.options();

  start();
  auto w = formWindow("Tessellix");
  ASSERT_TRUE(w) << "no main window; the program said: " << readText(dir.file("stderr.txt"));
  click(*w, model.main().absoluteRect(model.main().control("mainbrowse")));
  auto shown = lastReport(report, "File dialog shown", 1);
  ASSERT_EQ(shown.size(), 2u) << readText(report);
  EXPECT_EQ(shown[0], "Open");
  auto open = waitForWindow("Open", 30s);
  ASSERT_TRUE(open) << "the X window's name is the dialog's title too";
  ASSERT_EQ(x.run({"xdotool", "type", "--delay", "20", picture}), 0);
  press(*open, "Return");
  EXPECT_EQ(lastReport(report, "File dialog closed", 1), std::vector<std::string>{picture});

  click(*w, model.main().absoluteRect(model.main().control("optionbutton")));
  const auto options = formWindow("Tessellix Options");
  ASSERT_TRUE(options);
  click(*options, dialog.absoluteRect(dialog.control("outputbrowse")));
  shown = lastReport(report, "File dialog shown", 2);
  ASSERT_EQ(shown.size(), 2u) << readText(report);
  EXPECT_EQ(shown[0], "Finished Puzzle Path and Filename");
  const auto saveTo = waitForWindow("Finished Puzzle Path and Filename", 30s);
  ASSERT_TRUE(saveTo);
  press(*saveTo, "Escape");
  EXPECT_EQ(lastReport(report, "File dialog closed", 2), std::vector<std::string>{});
  click(*options, dialog.absoluteRect(dialog.control("okbutton")));
  EXPECT_TRUE(gone("Tessellix Options"));
  press(*w, "Escape");
  ASSERT_EQ(ended(), 0);
  EXPECT_TRUE(std::filesystem::exists(settings / "settings"));

  // The next run.
  start();
  w = formWindow("Tessellix");
  ASSERT_TRUE(w) << "no main window; the program said: " << readText(dir.file("stderr.txt"));
  click(*w, model.main().absoluteRect(model.main().control("mainbrowse")));
  shown = lastReport(report, "File dialog shown", 3);
  ASSERT_EQ(shown.size(), 2u) << readText(report);
  EXPECT_EQ(shown[1], winePath(dir.file("A")));
  open = waitForWindow("Open", 30s);
  ASSERT_TRUE(open);
  press(*open, "Escape");
  EXPECT_TRUE(gone("Open"));
  press(*w, "Escape");
  EXPECT_EQ(ended(), 0);
}

// A 24-bit bitmap file whose left half is red and right half blue.
std::string redBlueBitmap(int width, int height) {
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const auto le = [](std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  std::string file = "BM";
  le(file, 54 + rowBytes * height, 4);
  le(file, 0, 4);
  le(file, 54, 4);
  le(file, 40, 4);
  le(file, width, 4);
  le(file, height, 4);
  le(file, 1, 2);
  le(file, 24, 2);
  for (int i = 0; i < 6; ++i) le(file, 0, 4);
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += x < width / 2 ? std::string("\0\0\xFF", 3) : std::string("\xFF\0\0", 3);
    row.resize(static_cast<std::size_t>(rowBytes), '\0');
    file += row;
  }
  return file;
}

// The smallest rectangle around the pixels of one exact colour inside a
// window, and how many there are.
struct Found {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  long count = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Found pixelsOf(const Screenshot& shot, const ShownWindow& w, Color colour) {
  Found f;
  for (int y = w.y; y < w.y + w.height && y < shot.height; ++y)
    for (int x = w.x; x < w.x + w.width && x < shot.width; ++x) {
      const std::uint8_t* p = shot.pixel(x, y);
      if (p[0] != colour.r || p[1] != colour.g || p[2] != colour.b) continue;
      f.left = std::min(f.left, x);
      f.right = std::max(f.right, x);
      f.top = std::min(f.top, y);
      f.bottom = std::max(f.bottom, y);
      ++f.count;
    }
  return f;
}

// The pixels of the main window's strip that holds the step labels
// ("Step 1" to "Step 7"), left of the controls they name.
std::vector<std::uint8_t> stepLabels(const Screenshot& shot, const ShownWindow& w, const Tpfmain& form) {
  const forms::Rect first = form.absoluteRect(form.control("Label6")), last = form.absoluteRect(form.control("Label14"));
  std::vector<std::uint8_t> pixels;
  for (int y = first.top; y < last.bottom(); ++y)
    for (int x = first.left; x < form.absoluteRect(form.mainpicturebox).left; ++x) {
      const std::uint8_t* p = shot.pixel(w.x + x, w.y + y);
      pixels.insert(pixels.end(), p, p + 3);
    }
  return pixels;
}

// The picture dialog previews the file selected in its list beside the
// list: a picture red on the left and blue on the right shows so, whole, in
// proportion and larger than the picture itself. The step labels, which
// the dialog covers, repaint as they were once it closes.
TEST_F(MakerWindowTest, PictureDialogPreviewsTheSelectedPicture) {
  std::filesystem::create_directories(dir.file("pictures"));
  tx::testing::writeFile(dir.file("pictures/Flag.bmp"), redBlueBitmap(40, 20));
  start();
  const auto w = formWindow("Tessellix");
  ASSERT_TRUE(w) << "no main window; the program said: " << readText(dir.file("stderr.txt"));
  const Tpfmain& form = model.main();
  const forms::Rect step1 = form.absoluteRect(form.control("Label6"));
  // The step labels as the window shows them once it has drawn: on the
  // background, the first one with its text.
  const Screenshot before = paintedScreen("window Tessellix");
  const std::vector<std::uint8_t> labelsBefore = stepLabels(before, *w, form);
  EXPECT_EQ(colourAt(before, *w, 5, 5), kBeige);
  bool step1Text = false;
  for (int x = step1.left; x < step1.left + step1.width; ++x)
    step1Text = step1Text || colourAt(before, *w, x, step1.top + step1.height / 2) != kBeige;
  EXPECT_TRUE(step1Text) << "no text in the first step label";
  click(*w, model.main().absoluteRect(model.main().control("mainbrowse")));
  const auto open = waitForWindow("Open", 30s);
  ASSERT_TRUE(open);
  // Into the folder, then the list, then its one file.
  ASSERT_EQ(x.run({"xdotool", "type", "--delay", "20", winePath(dir.file("pictures")) + "\\"}), 0);
  press(*open, "Return");
  press(*open, "shift+Tab");
  press(*open, "Home");
  press(*open, "space");
  const Color red{255, 0, 0}, blue{0, 0, 255};
  const Screenshot shot = paintedScreen("preview " + winePath(dir.file("pictures/Flag.bmp")));
  const Found left = pixelsOf(shot, *open, red), right = pixelsOf(shot, *open, blue);
  ASSERT_GT(left.count, 400) << "no preview of the red half";
  ASSERT_GT(right.count, 400) << "no preview of the blue half";
  // Each half one solid block (edges blend), side by side, the picture's 2:1 whole.
  EXPECT_GE(left.count, 0.9 * left.width() * left.height());
  EXPECT_GE(right.count, 0.9 * right.width() * right.height());
  // The halves blend over a few pixels where they meet.
  EXPECT_NEAR(right.left, left.right + 1, 8) << "blue right beside red";
  EXPECT_NEAR(left.top, right.top, 1);
  EXPECT_NEAR(left.height(), right.height(), 1);
  EXPECT_NEAR(left.width(), right.width(), 4);
  EXPECT_NEAR(static_cast<double>(right.right - left.left + 1) / left.height(), 2.0, 0.15);
  EXPECT_GT(left.height(), 20) << "fitted to the preview, larger than the picture";
  // Beside the file list: right of the dialog's middle.
  EXPECT_GT(left.left, open->x + open->width / 2);

  EXPECT_NE(stepLabels(shot, *w, form), labelsBefore) << "the dialog covers the step labels";

  press(*open, "Escape");
  EXPECT_TRUE(gone("Open"));
  // The window draws again as it takes the focus back; by the time that
  // drawing has settled, what the dialog covered is back on the screen too.
  const auto labelsAfter = stepLabels(paintedScreen("window Tessellix", "File dialog closed", 1), *w, form);
  EXPECT_TRUE(labelsAfter == labelsBefore) << "the step labels repainted otherwise than they were";
  press(*w, "Escape");
  EXPECT_EQ(ended(), 0);
}

TEST_F(MakerWindowTest, OptionsOpenOverTheMainWindowAndCloseByOk) {
  // What the model's own Options button makes of the dialog.
  model.main().optionbuttonClick();
  const options::Toptmenu& dialog = model.options();
  start();
  const auto w = formWindow("Tessellix");
  ASSERT_TRUE(w) << "no main window; the program said: " << readText(dir.file("stderr.txt"));
  click(*w, model.main().absoluteRect(model.main().control("optionbutton")));
  const auto options = formWindow("Tessellix Options");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->width, dialog.clientWidth);
  EXPECT_EQ(options->height, dialog.clientHeight);
  const forms::Rect ok = dialog.absoluteRect(dialog.control("okbutton"));
  const Screenshot shot = paintedScreen("window Tessellix Options");
  EXPECT_EQ(colourAt(shot, *options, ok.left + ok.width + 5, ok.top), kBeige);
  EXPECT_NE(colourAt(shot, *options, ok.left + 3, ok.top + ok.height / 2), kBeige) << "the OK button";

  // Modal: the main window takes no clicks while the dialog is open.
  click(*w, model.main().absoluteRect(model.main().control("cancelbutton")));
  EXPECT_FALSE(ended(1s)) << "Quit was pressed through the modal dialog";

  click(*options, ok);
  EXPECT_TRUE(gone("Tessellix Options"));
  press(*w, "Escape");
  EXPECT_EQ(ended(), 0);
}

TEST_F(MakerWindowTest, TheCloseBoxOfAFixedFrameEndsTheProgram) {
  const Spawned wm = spawnProgram({"openbox", "--sm-disable"}, {{"DISPLAY", x.display()}}, "/dev/null", "/dev/null");
  for (int i = 0; i < 100 && output({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(100ms);
  start();
  const auto w = formWindow("Tessellix");
  ASSERT_TRUE(w) << "no main window; the program said: " << readText(dir.file("stderr.txt"));
  // The window manager frames the window a moment after it maps.
  std::string actions;
  for (int i = 0; i < 100 && actions.find("_NET_WM_ACTION_CLOSE") == std::string::npos; ++i) {
    if (i) std::this_thread::sleep_for(100ms);
    actions = output({"xprop", "-id", w->id, "_NET_WM_ALLOWED_ACTIONS"});
  }
  EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
  for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
    EXPECT_EQ(actions.find(action), std::string::npos) << "the frame offers " << action;

  // The close box sits at the right end of the title bar.
  const std::string extents = output({"xprop", "-id", w->id, "_NET_FRAME_EXTENTS"});
  int left = 0, right = 0, top = 0, bottom = 0;
  ASSERT_EQ(std::sscanf(extents.c_str() + extents.find('=') + 1, "%d, %d, %d, %d", &left, &right, &top, &bottom), 4)
      << extents;
  ASSERT_GT(top, 8);
  ASSERT_EQ(x.run({"xdotool", "mousemove", at(w->x + w->width + right - top / 2), at(w->y - top / 2), "click", "1"}), 0);
  EXPECT_EQ(ended(), 0) << "the close box ends the program";
  stopProgram(wm.pid);
}

// Send To A Friend hands the message to the mail program and returns: while
// the mail program's compose window stays open (a stand-in MAPI32.DLL whose
// MAPISendMail stays until the test lets it go), the window answers a click
// on Options at once, and no failure box follows.
TEST_F(MakerWindowTest, SendToAFriendHandsOverAndTheWindowAnswersWhileTheMailProgramStaysOpen) {
  namespace fs = std::filesystem;
  // The program folder, with the stand-in beside the program, where it is loaded from.
  const fs::path folder = dir.file("program");
  fs::create_directory(folder);
  // The program itself is copied: Wine would take a link's target folder for the program's own.
  for (const auto& entry : fs::directory_iterator(TX_PROGRAM_DIR)) {
    if (entry.path().filename() == "tessellix.exe") fs::copy_file(entry.path(), folder / "tessellix.exe");
    else fs::create_symlink(entry.path(), folder / entry.path().filename());
  }
  fs::copy_file(TX_WINDOWS_TEST_DIR "/mail/mapi32.dll", folder / "mapi32.dll");
  // An Outlook product as the default mail program with its MAPI library, and MAPI declared present.
  const std::string reg = "WINEPREFIX='" TX_WINEPREFIX "' WINEDEBUG=-all wine reg add ";
  ASSERT_EQ(std::system((reg + "'HKLM\\Software\\Clients\\Mail' /ve /d 'Microsoft Outlook' /f >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system((reg + "'HKLM\\Software\\Clients\\Mail\\Microsoft Outlook' /v DLLPathEx /d 'olmapi32.dll' /f "
                                ">/dev/null 2>&1").c_str()),
            0);
  ASSERT_EQ(std::system((reg + "'HKLM\\SOFTWARE\\Microsoft\\Windows Messaging Subsystem' /v MAPI /d 1 /f >/dev/null 2>&1")
                            .c_str()),
            0);
  // The server that reg started has no display: the program gets one of its own.
  tx::testing::endWineServer();
  fs::create_directory(dir.file("pics"));
  fs::copy_file(TX_PROGRAM_DIR "/example.jpg", dir.file("pics/Cat.jpg"));
  const std::string record = dir.file("mapi.txt"), hold = dir.file("mapi-hold");
  // Wine takes a DLL it implements itself from the program's folder only when told to.
  start(folder.string(), {{"TX_MAPI_RECORD", winePath(record)}, {"TX_MAPI_HOLD", winePath(hold)},
                          {"WINEDLLOVERRIDES", "mapi32=n,b"}});
  const auto w = formWindow("Tessellix");
  ASSERT_TRUE(w) << "no main window; the program said: " << readText(dir.file("stderr.txt"));
  const Tpfmain& form = model.main();
  click(*w, form.absoluteRect(form.mainpicturebox));
  ASSERT_EQ(x.run({"xdotool", "type", "--delay", "20", winePath(dir.file("pics/Cat.jpg"))}), 0);
  click(*w, form.absoluteRect(form.compilebutton));  // Build For "Both", as at start
  ASSERT_FALSE(lastReport(report, "Tessellix", 1, 120s).empty()) << readText(report);
  // The summary: the other window captioned "Tessellix".
  std::string summary;
  for (int i = 0; i < 100 && summary.empty(); ++i) {
    std::istringstream ids(output({"xdotool", "search", "--onlyvisible", "--name", "^Tessellix$"}));
    for (std::string id; ids >> id;)
      if (id != w->id) summary = id;
    if (summary.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(summary.empty()) << "no summary box";
  press(ShownWindow{summary}, "Return");
  for (int i = 0; i < 100 && output({"xdotool", "search", "--onlyvisible", "--name", "^Tessellix$"}).find(summary) !=
                                 std::string::npos;
       ++i)
    std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(dir.file("pics/Cat.puzzle.html")) || fs::exists(dir.file("pics/Cat.exe"))) << readText(report);

  click(*w, form.absoluteRect(form.tellbutton));
  for (int i = 0; i < 300 && !fs::exists(record); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(record)) << "the mail program was not handed the message: " << readText(report);

  const auto clicked = Clock::now();
  click(*w, form.absoluteRect(form.control("optionbutton")));
  const bool answeredInTime = waitForPainted("window Tessellix Options", 10s);
  const auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked);
  ASSERT_TRUE(answeredInTime) << "the window did not answer while the mail program stayed open";
  std::cout << "the window answered a click " << answered.count()
            << " ms after it was sent (the click and the dialog drawn included)\n";
  // Far above the answer time, far below the stand-in's stay: a loaded
  // machine does not fail it, a window that waits always does.
  EXPECT_LT(answered, 2000ms);

  tx::testing::writeFile(hold, "done");  // the user closes the compose window
  const auto dialog = formWindow("Tessellix Options");
  ASSERT_TRUE(dialog);
  click(*dialog, model.options().absoluteRect(model.options().control("okbutton")));
  EXPECT_TRUE(gone("Tessellix Options"));
  EXPECT_EQ(readText(report).find(share::kSendFailureCaption), std::string::npos) << readText(report);
  press(*w, "Escape");
  EXPECT_EQ(ended(), 0);
}

// Help hands the instructions page to the browser and returns: while the
// browser stays open (a stand-in that records the page it was given and
// sleeps), the window answers a click on Options at once, and no box follows.
TEST_F(MakerWindowTest, HelpHandsOverAndTheWindowAnswersWhileTheBrowserStaysOpen) {
  namespace fs = std::filesystem;
  // Wine's browser launcher runs the first program of the prefix's browser
  // list that it finds on the host's PATH: the stand-in, on the PATH of
  // this program only. It keeps its own pid for the test to end it.
  const fs::path bin = dir.file("bin");
  fs::create_directory(bin);
  const std::string record = dir.file("browser.txt"), pidFile = dir.file("browser.pid");
  const fs::path browser = bin / "tx-test-browser";
  tx::testing::writeFile(browser.string(), "#!/bin/sh\necho $$ > '" + pidFile + "'\nprintf '%s\\n' \"$1\" > '" +
                                               record + ".part'\nmv '" + record + ".part' '" + record +
                                               "'\nexec sleep 600\n");
  fs::permissions(browser, fs::perms::owner_all);
  struct StandIn {
    std::string pidFile;
    ~StandIn() {
      const std::string pid = readText(pidFile);
      if (pid.empty()) return;
      const pid_t id = std::stoi(pid);
      // Wine starts it in a session of its own; otherwise it is the one process.
      kill(getpgid(id) == id ? -id : id, SIGKILL);
    }
  } standIn{pidFile};

  // The prefix is made without Wine's HTML engine, whose registration is
  // what gives .html to winebrowser: the test gives it so itself. The
  // prefix is shared with the other tests, so both go again at the end.
  const std::string reg = "WINEPREFIX='" TX_WINEPREFIX "' WINEDEBUG=-all wine reg ";
  const std::string browsers = "'HKCU\\Software\\Wine\\WineBrowser' /v Browsers ", html = "'HKLM\\Software\\Classes\\.html' ";
  struct RegistryValues {
    std::string remove;
    ~RegistryValues() {
      (void)std::system(remove.c_str());
      tx::testing::endWineServer();
    }
  } values{reg + "delete " + browsers + "/f >/dev/null 2>&1; " + reg + "delete " + html + "/f >/dev/null 2>&1"};
  ASSERT_EQ(std::system((reg + "add " + browsers + "/d tx-test-browser /f >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system((reg + "add " + html + "/ve /d htmlfile /f >/dev/null 2>&1").c_str()), 0);
  // The server that reg started has no display: the program gets one of its own.
  tx::testing::endWineServer();

  start(TX_PROGRAM_DIR, {{"PATH", bin.string() + ":" + std::getenv("PATH")}});
  const auto w = formWindow("Tessellix");
  ASSERT_TRUE(w) << "no main window; the program said: " << readText(dir.file("stderr.txt"));
  const Tpfmain& form = model.main();
  click(*w, form.absoluteRect(form.control("helpbutton")));
  for (int i = 0; i < 300 && !fs::exists(record); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(record)) << "the browser was not handed the page: " << readText(report);
  EXPECT_NE(readText(record).find("puzinstruct.html"), std::string::npos) << readText(record);

  const auto clicked = Clock::now();
  click(*w, form.absoluteRect(form.control("optionbutton")));
  const bool answeredInTime = waitForPainted("window Tessellix Options", 10s);
  const auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clicked);
  ASSERT_TRUE(answeredInTime) << "the window did not answer while the browser stayed open";
  std::cout << "the window answered a click " << answered.count()
            << " ms after it was sent (the click and the dialog drawn included)\n";
  // Far above the answer time, far below the stand-in's stay.
  EXPECT_LT(answered, 2000ms);

  const auto dialog = formWindow("Tessellix Options");
  ASSERT_TRUE(dialog);
  click(*dialog, model.options().absoluteRect(model.options().control("okbutton")));
  EXPECT_TRUE(gone("Tessellix Options"));
  EXPECT_EQ(readText(report), "") << "no box while or after the page is handed over";
  press(*w, "Escape");
  EXPECT_EQ(ended(), 0);
}

}  // namespace
}  // namespace tx::app
