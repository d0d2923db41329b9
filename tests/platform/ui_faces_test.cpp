/*
 * Exercises the program's user interface faces. A scripted double records every box and dialog and
 * answers from queues. A console face writes boxes to two streams. The remaining tests cover two
 * pure FLTK helpers: one turns dialog filter strings into chooser filters, and one places a dialog
 * over its owner within the screen.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "platform/console_ui.h"
#include "platform/fltk_file_chooser.h"
#include "platform/fltk_ui.h"
#include "support/scripted_ui.h"

namespace tx::platform {
namespace {

TEST(ScriptedUi, RecordsBoxesAndAnswersFromItsQueue) {
  // An Ok box answers Ok without taking from the queue, so the queued No goes to the second box.
  // The third box finds the queue empty and throws, yet is still recorded, which makes three
  // boxes.
  ScriptedUi ui;
  ui.queueAnswer(Answer::No);
  ui.setCursor(Cursor::Hourglass);
  EXPECT_EQ(ui.messageBox("text", "Caption", Buttons::Ok, Icon::Plain), Answer::Ok);
  EXPECT_EQ(ui.messageBox("Overwrite?", "File Exists", Buttons::YesNo, Icon::Plain), Answer::No);
  EXPECT_THROW(ui.messageBox("again?", "File Exists", Buttons::YesNo, Icon::Plain), UnexpectedPrompt);
  ASSERT_EQ(ui.boxes().size(), 3u);
  EXPECT_EQ(ui.boxes()[0].caption, "Caption");
  EXPECT_EQ(ui.boxes()[0].cursorWhenShown, Cursor::Hourglass);
  EXPECT_EQ(ui.boxes()[1].buttons, Buttons::YesNo);

  // Files are handed out in queue order, so the titled dialog gets no file. The save dialog then
  // finds the queue empty and throws.
  ui.queueFile(std::nullopt);
  ui.queueFile("/x/y.jpg");
  FileDialogSpec titled;
  titled.title = "T";
  EXPECT_EQ(ui.openFileDialog(titled), std::nullopt);
  EXPECT_EQ(ui.openFileDialog({}), "/x/y.jpg");
  EXPECT_THROW(ui.saveFileDialog({}), UnexpectedPrompt);
  EXPECT_EQ(ui.dialogs().front().title, "T");
}

TEST(ConsoleUi, BoxesGoToStderrSummariesToStdout) {
  // Boxes captioned "Tessellix" print only their text to the first stream. Every other box prints
  // "caption: text" to the second. A YesNo box takes the answer set for its caption, or No if none
  // was set, and echoes that answer.
  std::ostringstream out, err;
  ConsoleUi ui(out, err);
  ui.setAnswer("File Exists", Answer::Yes);
  ui.messageBox("File: x does not exist.", "File Does Not Exist", Buttons::Ok, Icon::Plain);
  ui.messageBox("Puzzle has been created.", "Tessellix", Buttons::Ok, Icon::Plain);
  EXPECT_EQ(ui.messageBox("Overwrite?", "File Exists", Buttons::YesNo, Icon::Plain), Answer::Yes);
  EXPECT_EQ(ui.messageBox("Remove?", "Other", Buttons::YesNo, Icon::Plain), Answer::No);
  EXPECT_EQ(out.str(), "Puzzle has been created.\n");
  EXPECT_EQ(err.str(),
            "File Does Not Exist: File: x does not exist.\n"
            "File Exists: Overwrite?\n(answered Yes)\n"
            "Other: Remove?\n(answered No)\n");
  EXPECT_EQ(ui.openFileDialog({}), std::nullopt);
}

TEST(FltkUi, DialogFiltersBecomeCaseFreeChooserFilters) {
  // Captions stay as written (shown once); patterns take FLTK's
  // "*.{a,b}" form and match the extensions in any letter case.
  const std::vector<ChooserFilter> picture = {
      {"All (*.bmp;*.jpg,*.gif)", "*.{[bB][mM][pP],[jJ][pP][gG],[gG][iI][fF]}"},
      {"Bitmaps (*.bmp)", "*.[bB][mM][pP]"},
  };
  // The filter string alternates description and pattern, separated by '|'. Patterns are split on
  // ';', each letter becomes a [xX] class, and several patterns are wrapped in {…,…}. A
  // description with an empty or missing pattern is dropped.
  const std::pair<std::string, std::vector<ChooserFilter>> cases[] = {
      {"All (*.bmp;*.jpg,*.gif)|*.bmp;*.jpg;*.gif|Bitmaps (*.bmp)|*.bmp", picture},
      {"Sound|*.mid;*.MP3", {{"Sound", "*.{[mM][iI][dD],[mM][pP]3}"}}},
      {"Any|*", {{"Any", "*"}}},
      {"Mixed|readme*;*.txt", {{"Mixed", "{[rR][eE][aA][dD][mM][eE]*,*.[tT][xX][tT]}"}}},
      {"", {}},
      {"A description without a pattern", {}},
      {"Empty pattern||Web|*.html", {{"Web", "*.[hH][tT][mM][lL]"}}},
  };
  for (const auto& [filter, expected] : cases) {
    const auto filters = chooserFilters(filter);
    ASSERT_EQ(filters.size(), expected.size()) << filter;
    for (std::size_t i = 0; i < filters.size(); ++i) {
      EXPECT_EQ(filters[i].caption, expected[i].caption) << filter;
      EXPECT_EQ(filters[i].pattern, expected[i].pattern) << filter;
    }
  }
}

TEST(FltkUi, DialogsAreCentredOverTheirOwnerAndKeptOnTheScreen) {
  const WindowRect screen{0, 0, 1280, 1024};
  // For the first row, x = 340 + (601 − 201) / 2 = 540 and y = 326 + (372 − 100) / 2 = 462. For
  // the third row, centring gives 900, 800, which is pulled back to 1280 − 400 = 880 and 1024 −
  // 300 = 724.
  const std::tuple<WindowRect, int, int, WindowRect> cases[] = {
      {{340, 326, 601, 372}, 201, 100, {540, 462, 201, 100}},   // inside the owner
      {{0, 0, 601, 372}, 800, 500, {0, 0, 800, 500}},           // larger than the owner at the corner
      {{1000, 900, 200, 100}, 400, 300, {880, 724, 400, 300}},  // would stick out right and below
      {{-300, -200, 200, 100}, 400, 300, {0, 0, 400, 300}},     // owner partly off the screen
      {{0, 0, 1280, 1024}, 2000, 1500, {0, 0, 2000, 1500}},     // larger than the screen: top left wins
      {{100, 100, 600, 400}, 600, 400, {100, 100, 600, 400}},
  };
  // On the second monitor, centring gives 1200, −40, which is clamped to the screen's own origin,
  // 1280, 0.
  for (const auto& [owner, width, height, expected] : cases)
    EXPECT_EQ(centredOver(owner, width, height, screen), expected) << owner.x << "," << owner.y;
  // A screen that does not start at 0, 0 (a second monitor).
  EXPECT_EQ(centredOver({1300, 10, 100, 100}, 300, 200, {1280, 0, 1920, 1080}), (WindowRect{1280, 0, 300, 200}));
}

}  // namespace
}  // namespace tx::platform
