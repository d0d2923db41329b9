/*
 * Walks the outputs in write order and stops at the first that may not be written: a folder of
 * that name ends the check with a failure box, and any answer but Yes records the kept file, which
 * keptFileSummary then words. A check that reaches the end sets neither, so the build may write.
 */
#include "make/output_check.h"

namespace tx::make {

OutputCheck checkOutputs(platform::Platform& platform, const std::vector<std::string>& outputs) {
  OutputCheck check;
  for (const std::string& path : outputs) {
    if (platform.files.directoryExists(path)) {
      check.failure = Refusal{"File: " + path +
                                  " cannot be written: a folder of that name is there.  Choose another name at "
                                  "Save To in Options, or rename the folder.",
                              "Name Taken By A Folder"};
      return check;
    }
    if (!platform.files.fileExists(path)) continue;
    const auto answer = platform.ui.messageBox("File: " + path + " already exists.  Overwrite?", "File Exists",
                                               platform::Buttons::YesNo, platform::Icon::Plain);
    // A No, or any other answer than Yes, keeps the file, so one kept file is enough to stop every
    // output.
    if (answer != platform::Answer::Yes) {
      check.kept = path;
      return check;
    }
  }
  return check;
}

std::string keptFileSummary(const std::string& kept) {
  return kept + " was kept, as you chose, and no file was written: every file of a puzzle must show the same "
                "puzzle, and the kept file may show another.\r\n\r\n"
                "To make the puzzle, make it again and answer Yes, or choose another name at Save To in Options.";
}

}  // namespace tx::make
