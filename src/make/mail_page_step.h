#pragma once
// Make Puzzle's last step when the one-file page for e-mail is asked for:
// the page is written after every other output, so that a page that fails
// takes nothing else with it.
#include <string>

#include "make/make_puzzle.h"

namespace tx::make {

struct MailPageStep {
  std::string mailpagefile;  // set when the page was written
  std::string paragraph;     // for the end of the summary
  bool failed = false;       // a failure was shown in its own box
};

// Writes "<base>.puzzle.html" into `outputFolder` for the build's picture and settings.
MailPageStep writeMailPageStep(platform::Platform& platform, const BuildRequest& request,
                               const std::string& outputFolder, const std::string& baseName);

}  // namespace tx::make
