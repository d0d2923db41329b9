// Make Puzzle: checks the inputs, names the outputs, writes the page and
// finishes a web page puzzle, or hands over to the Windows and Both builds.
// Every failure box ends the handler with Make Puzzle enabled again.
#include "app/app_info.h"
#include "app/main_window.h"
#include "make/summaries.h"
#include "make/web_companions.h"
#include "options/optform.h"
#include "platform/paths.h"

namespace tx::app {

namespace {

struct Companion {
  const char* fileName;
  const char* caption;
};

// Tested in this order for Windows and Both builds; only the first missing one is reported.
constexpr Companion kRequiredCompanions[] = {
    {"runtime.dll", "Runtime.dll Not Found"},
    {"puzzle.class", "Puzzle.class Not Found"},
    {"rozuri32.bin", "Rozuri32.bin Not Found"},
};

std::string withFirstLetterUpper(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

void Tpfmain::compilebuttonClick() {
  compilebutton.enabled = false;
  const auto fail = [this](const std::string& text, const std::string& caption) {
    platform.ui.messageBox(text, caption, platform::Buttons::Ok, platform::Icon::Plain);
    compilebutton.enabled = true;
  };
  auto& files = platform.files;
  const std::string picture = mainpicturebox.text;
  const std::string programFolder = files.programFolder();

  if (picture.empty()) return fail("You must first select a picture file", "No Picture File Selected");
  if (!files.fileExists(picture)) return fail("File: " + picture + " does not exist.", "File Does Not Exist");
  if (!image.load(files, picture)) return fail("File: " + picture + " is not a valid picture file.", "Picture Not Valid");

  // The save-to path follows the picture until the user names another.
  auto& outputbox = optmenu.outputbox;
  if (outputbox.text.empty() || picturechanged) {
    outputbox.setText(picture);
    picturechanged = false;
    outputbox.setText(paths::changeExtension(outputbox.text, windowsbutton.checked ? ".exe" : ".html"));
  }
  const std::string saveTo = outputbox.text;

  if (!webbutton.checked) {
    for (const auto& companion : kRequiredCompanions) {
      if (files.fileExists(programFolder + companion.fileName)) continue;
      return fail(withFirstLetterUpper(programFolder + companion.fileName) +
                      " a necessary file, cannot be found.  Please correct and try again.",
                  companion.caption);
    }
  }

  platform.ui.setCursor(platform::Cursor::Hourglass);
  // The outputs are named after the save-to path, or after the picture
  // while the save-to path is one of the program folder's placeholders.
  std::string baseName = paths::fileNamePart(picture);
  const std::string saveToName = paths::fileNamePart(saveTo);
  if (!saveToName.empty() && !paths::equalsIgnoringCaseAZ(saveTo, programFolder + "default.exe") &&
      !paths::equalsIgnoringCaseAZ(saveTo, programFolder + "default.html"))
    baseName = paths::changeExtension(saveToName, ".exe");

  tempexefile = platform::windowsdirfile(files, "puzzle.exe");
  files.deleteFile(tempexefile);
  const std::string outputFolder = paths::folderPart(saveTo);
  htmlfile = outputFolder + paths::changeExtension(baseName, ".html");
  exefile = outputFolder + paths::fileNamePart(paths::changeExtension(baseName, ".exe"));

  const PageOutcome page = makehtml(htmlfile);
  if (page == PageOutcome::NotWritten) {
    // No summary may claim a page that is not there.
    platform.ui.setCursor(platform::Cursor::Default);
    return fail("File: " + htmlfile + " could not be written.", "Page Not Written");
  }

  webonlybuild = false;
  std::string summary;
  if (webbutton.checked) {
    webonlybuild = true;
    pictureinrightplace();
    if (!files.fileExists(outputFolder + "puzzle.class"))
      files.copyFile(programFolder + "puzzle.class", outputFolder + "puzzle.class", true);
    const auto publishToo = placeWebCompanions(*this, outputFolder);
    testbutton.enabled = true;
    tellbutton.enabled = true;
    summary = make::webPageSummary(picture, htmlfile, publishToo);
  } else {
    auto windowsSummary = windowsBuild(outputFolder, page);
    if (!windowsSummary) return;  // the failure was shown and the window restored
    summary = *windowsSummary;
  }

  if (exebuilt) {
    testbutton.enabled = true;
    tellbutton.enabled = true;
  }
  platform.ui.setCursor(platform::Cursor::Default);
  platform.ui.messageBox(summary, kApplicationTitle, platform::Buttons::Ok, platform::Icon::Plain);
  compilebutton.enabled = true;
}

}  // namespace tx::app
