/*
 * Turns laying out the carried maker into one MakerStart for the window. A refusal carries a
 * caption and text for a box plus a "not started" note. A start carries a note with the outcome
 * and number of files written, and a File Not Found box when needed files were not carried. The
 * Container lives only inside the try, so its file is closed before the maker starts, and any
 * ContainerError becomes a box.
 */
#include "puzzle/make_your_own.h"

#include "puzzle/container.h"
#include "system/detached_start.h"
#include "formats/version.h"
#include "puzzle/maker_layout.h"

namespace tx::player {

namespace {

constexpr const char* kCaption = "Make Your Own Puzzle";

// The note repeats the box text after "not started: ".
MakerStart refused(std::string caption, std::string text) {
  MakerStart start;
  start.note = "not started: " + text;
  start.caption = std::move(caption);
  start.text = std::move(text);
  return start;
}

// One line per needed file that the puzzle did not carry.
std::string notFoundLines(const std::vector<std::string>& missing) {
  std::string text;
  // Puts a line break only between lines; an empty list gives empty text.
  for (const std::string& path : missing) text += (text.empty() ? "" : "\n") + fileNotFoundText(path);
  return text;
}

}  // namespace

MakerStart makeYourOwnPuzzle(const std::string& containerPath, const std::string& dataFolder) {
  if (dataFolder.empty())
    return refused(kCaption, "There is no folder of yours to put the puzzle maker in (HOME is not set).");
  const std::string folder = makerFolder(dataFolder);
  MakerLayout layout;
  try {
    const Container container(containerPath);
    layout = layOutMaker(container, folder, formats::kVersion);
  } catch (const ContainerError& e) {
    return refused(kCaption, std::string("The puzzle maker cannot be read from this puzzle: ") + e.what() + ".");
  }
  using Outcome = MakerLayout::Outcome;
  switch (layout.outcome) {
    // Here `missing` holds the maker's own target path.
    case Outcome::NotCarried: return refused(std::string(kFileNotFoundCaption), notFoundLines(layout.missing));
    case Outcome::OtherSystem:
      return refused(kCaption, "This puzzle carries the puzzle maker of another system, which cannot run here.");
    case Outcome::Failed:
      return refused(kCaption, "The puzzle maker could not be put in " + folder + ": " + layout.problem + ".");
    // The kept newer maker is started as well: its program path is set before the version check
    // returns.
    case Outcome::LaidOut:
    case Outcome::NewerKept: break;
  }
  MakerStart start;
  std::string why;
  // startDetached fills `why` when it fails.
  if (!startDetached(layout.program, folder, why)) return refused(kCaption, why + ".");
  start.started = true;
  start.note = std::string(layout.outcome == Outcome::NewerKept ? "newer one kept" : "laid out") +
               " (" + std::to_string(layout.written) + " files written) and started: " + layout.program;
  // It runs, but will not find what the puzzle did not carry: say so in the
  // maker's own words.
  if (!layout.missing.empty()) {
    // The box goes with a successful start; `missing` lists only needed files.
    start.caption = std::string(kFileNotFoundCaption);
    start.text = notFoundLines(layout.missing);
  }
  return start;
}

}  // namespace tx::player
