// The puzzle player. A puzzle program is this program with the puzzle
// appended: it reads its own file, shows the picture, and lets the user put
// the pieces together. It runs from any folder under any name. Given a path,
// it plays the puzzle program file there instead (Test Puzzle plays a
// Windows puzzle's container this way), reading the members from that
// file's trailer.
#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>

#include "linux/alsa_sound.h"
#include "formats/damaged_puzzle.h"
#include "puzzle/make_your_own.h"
#include "linux/player_window.h"
#include "puzzle/progress.h"
#include "play/progress_file.h"
#include "play/puzzle.h"
#include "play/session.h"
#include "system/small_files.h"
#include "play/test_hooks.h"
#include "puzzle/text.h"
#include "puzzle/wav.h"

using namespace tx::player;

namespace {

constexpr int kNoDisplay = 1;
constexpr const char* kCaption = "Puzzle";
// Room left around the window for its frame and the desktop's panels.
constexpr int kScreenMargin = 48;

bool openDisplay() {
  if (fl_display) return true;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  fl_open_display(display);
  return true;
}

// One message window (when there is a display) and one line on stderr. A
// damaged or cut-short container is explained in plain words first.
int fail(const std::string& message, int status) {
  std::fprintf(stderr, "puzzle: %s\n", message.c_str());
  if (openDisplay()) {
    fl_message_title(kCaption);
    const std::string text = status == static_cast<int>(PuzzleError::Kind::Container)
                                 ? tx::formats::damagedPuzzleMessage(displayText(message))
                                 : "This puzzle cannot be played:\n" + displayText(message) + ".";
    fl_alert("%s", text.c_str());
  }
  return status;
}

std::unique_ptr<SoundOutput> startPuzzleSound(const LoadedPuzzle& puzzle) {
  if (puzzle.sound.empty()) return nullptr;
  std::string why;
  try {
    auto output = startSound(decodeWav(puzzle.sound), puzzle.settings.loopSound, why);
    if (!output) std::fprintf(stderr, "puzzle: playing silently: %s\n", why.c_str());
    return output;
  } catch (const SoundError& e) {
    std::fprintf(stderr, "puzzle: playing silently: %s\n", e.what());
    return nullptr;
  }
}

// $XDG_DATA_HOME/tessellix, or ~/.local/share/tessellix; empty when
// neither is known.
std::string dataFolder() {
  auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  return progressFolder({false, value("XDG_DATA_HOME"), value("HOME"), ""});
}

// Where this puzzle's game is kept between runs; empty when there is no
// data folder.
std::string progressPath(std::uint64_t key) {
  const std::string folder = dataFolder();
  return folder.empty() ? folder : joinPath(folder, progressFileName(key));
}

// The maker the puzzle carries, laid out and started; what went wrong is
// shown in a box and on stderr.
std::string makeYourOwn(const std::string& containerPath) {
  const MakerStart start = makeYourOwnPuzzle(containerPath, dataFolder());
  if (!start.caption.empty()) {
    std::fprintf(stderr, "puzzle: %s\n", start.text.c_str());
    fl_message_title(start.caption.c_str());
    fl_alert("%s", start.text.c_str());
  }
  return start.note;
}

void printNotes(Session& session) {
  for (const std::string& note : session.takeNotes()) std::fprintf(stderr, "puzzle: %s\n", note.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  // The window takes the screen's work area, less room for its frame; the
  // pictures are decoded no larger than that needs.
  const bool display = openDisplay();
  int screenX = 0, screenY = 0, screenWidth = 0, screenHeight = 0;
  Size windowSize;
  if (display) {
    Fl::visual(FL_RGB);
    Fl::screen_work_area(screenX, screenY, screenWidth, screenHeight);
    windowSize = {std::max(64, screenWidth - kScreenMargin), std::max(64, screenHeight - kScreenMargin)};
  }

  const std::string containerPath = argc > 1 ? argv[1] : "/proc/self/exe";
  LoadedPuzzle puzzle;
  try {
    puzzle = loadPuzzle(containerPath, windowSize);
  } catch (const PuzzleError& e) {
    return fail(e.what(), e.exitStatus());
  } catch (const std::exception& e) {
    return fail(e.what(), static_cast<int>(PuzzleError::Kind::Container));
  }
  for (const std::string& warning : puzzle.warnings) std::fprintf(stderr, "puzzle: %s\n", warning.c_str());

  if (!display) {
    std::fprintf(stderr, "puzzle: there is no display to show the puzzle on\n");
    return kNoDisplay;
  }

  ProgressFile progressFile(progressPath(puzzle.progressKey));
  SessionSetup setup = sessionSetupFor(puzzle, windowSize, progressFile.path());
  setup.savedGame = progressFile.read();
  Session session(std::move(setup));
  printNotes(session);

  std::string title = displayText(puzzle.settings.title);
  if (title.empty()) title = kCaption;
  TestHooks hooks;
  PlayerWindow window(session, title, hooks, progressFile, started);
  window.onMakeYourOwn = [&containerPath] { return makeYourOwn(containerPath); };
  if (auto detail = detailSizeFor(puzzle, {session.cut().width(), session.cut().height()}))
    window.refineWhenShown([path = puzzle.containerPath, member = puzzle.pictureMember,
                            size = *detail](const std::atomic<bool>& stop) {
      PuzzlePictureSource source(path, member, stop);
      return decodeDetail(source, size);
    });
  window.position(screenX + (screenWidth - window.w()) / 2, screenY + (screenHeight - window.h()) / 2);
  window.show();

  auto sound = startPuzzleSound(puzzle);
  const int status = Fl::run();
  session.saveNow();
  if (auto failure = progressFile.keep(session)) std::fprintf(stderr, "puzzle: %s\n", failure->c_str());
  printNotes(session);
  return status;
}
