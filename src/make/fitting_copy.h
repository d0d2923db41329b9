#pragma once
// A puzzle from a picture too large to play: a JPEG copy scaled to fit the
// limits, written beside the outputs under the picture's name with
// "-scaled" added, and made the puzzle's picture in its place. The picture
// itself is only read.
#include <optional>
#include <string>

#include "make/make_puzzle.h"

namespace tx::make {

// A picture too large to play (tooLargeToPlay) whose scaled copy would
// play: a kind the copy can be made of, whose decoder needs memory within
// reason (a progressive JPEG holds its coefficients whole while it is read).
bool fittingCopyCures(const picture::PictureInfo& info);

// Where the copy of `picture` goes: the output folder (empty: the current
// folder, else ending in a separator), the picture's name with "-scaled"
// added, and ".jpg".
std::string fittingCopyPath(const std::string& picture, const std::string& outputFolder);

// The question that offers the copy, after the refusal's own text.
std::string fittingCopyQuestion(const Refusal& tooLarge, const std::string& copyPath);

struct FittingCopyOutcome {
  bool written = false;             // the copy stands at its path (new, or the same bytes already there)
  std::optional<Refusal> failure;   // otherwise why not, for the caller to show
};

// Makes the copy and writes it at `copyPath`, beside it first and then
// renamed over it. A file already there with other contents is replaced
// only when the user agrees to "File Exists"; one with the same bytes (the
// copy of an earlier build) is simply used.
FittingCopyOutcome writeFittingCopy(platform::Platform& platform, const std::string& picture,
                                    const std::string& copyPath);

}  // namespace tx::make
