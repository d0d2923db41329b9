#pragma once
// Make Puzzle's last step when the one-file page for e-mail is asked for:
// the page is written after every other output, so that a page that fails
// takes nothing else with it.
#include <optional>
#include <string>

#include "make/make_puzzle.h"

namespace tx::make {

struct MailPageStep {
  std::string mailpagefile;  // set when the page was written
  std::string paragraph;     // for the end of the summary
  std::optional<Refusal> failure;  // the page was asked for and not made
};

// Whether the build writes the page: it is asked for, and browsers can
// show the picture.
bool writesMailPage(const BuildRequest& request);

// Writes the page into `outputFolder`, named after the build's page
// (Cat.html gives Cat.puzzle.html), for the build's picture and settings.
// `wholePuzzle`: the build's other outputs were all made; without it, the
// summary does not call the page the whole puzzle.
MailPageStep writeMailPageStep(platform::Platform& platform, const BuildRequest& request,
                               const std::string& outputFolder, const std::string& htmlfile, bool wholePuzzle = true);

}  // namespace tx::make
