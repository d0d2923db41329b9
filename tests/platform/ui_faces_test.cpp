#include <gtest/gtest.h>

#include <sstream>

#include "platform/console_ui.h"
#include "platform/fltk_ui.h"
#include "platform/scripted_ui.h"

namespace tx::platform {
namespace {

TEST(ScriptedUi, RecordsBoxesAndAnswersFromItsQueue) {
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

TEST(FltkUi, DialogFiltersBecomeChooserFilters) {
  EXPECT_EQ(toFltkFilter("All (*.bmp;*.jpg,*.gif)|*.bmp;*.jpg;*.gif|Bitmaps (*.bmp)|*.bmp"),
            "All (*.bmp;*.jpg,*.gif)\t{*.bmp,*.jpg,*.gif}\nBitmaps (*.bmp)\t*.bmp\n");
  EXPECT_EQ(toFltkFilter("Program Files (*.exe)|*.exe"), "Program Files (*.exe)\t*.exe\n");
  EXPECT_EQ(toFltkFilter(""), "");
  EXPECT_EQ(toFltkFilter("A description without a pattern"), "");
}

}  // namespace
}  // namespace tx::platform
