// The Windows puzzle player, shipped as "runtime.dll": the head of every
// Windows puzzle program. Like the Linux player it reads the puzzle from its
// own file (or from the puzzle program file given as its argument), shows
// the picture scaled to fit the work area, and lets the user put the pieces
// together; only the window, pictures and sound are Windows' own.
//
// For its tests only: when TX_PLAYER_MESSAGES names a file, an error is
// written to it as one line instead of shown in a box, so no box waits for
// a click under Wine. TX_PLAYER_REPORT works as in the Linux player.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "formats/damaged_puzzle.h"
#include "puzzle/make_your_own.h"
#include "puzzle/progress.h"
#include "play/progress_file.h"
#include "play/puzzle.h"
#include "play/session.h"
#include "system/small_files.h"
#include "play/test_hooks.h"
#include "puzzle/text.h"
#include "win32/player_window.h"
#include "win32/sound.h"
#include "system/wide.h"

using namespace tx::player;
using namespace tx::player::win32;

namespace {

constexpr const wchar_t* kCaption = L"Puzzle";
// Room left around the window for its frame.
constexpr int kScreenMargin = 48;
constexpr int kIconResource = 1;

// One message box (or, for the tests, one line in their file).
int fail(const std::string& message, int status) {
  const std::wstring messageFile = environmentValue(L"TX_PLAYER_MESSAGES");
  if (!messageFile.empty()) {
    if (FILE* out = _wfopen(messageFile.c_str(), L"ab")) {
      std::fprintf(out, "error: %s\n", message.c_str());
      std::fclose(out);
    }
    return status;
  }
  // A damaged or cut-short container is explained in plain words first.
  const std::wstring text = status == static_cast<int>(PuzzleError::Kind::Container)
                                ? widen(tx::formats::damagedPuzzleMessage(displayText(message)))
                                : L"This puzzle cannot be played:\n" + widen(displayText(message)) + L".";
  MessageBoxW(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
  return status;
}

// The puzzle program file (UTF-8): the argument when there is one, else our own file.
std::string puzzleFile() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring path;
  if (args && count > 1) path = args[1];
  LocalFree(args);
  if (!path.empty()) return narrow(path);
  std::wstring own(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
    if (length < own.size()) return narrow(own.substr(0, length));
    own.resize(own.size() * 2);
  }
}

// %LOCALAPPDATA%\\Tessellix; empty when there is no such folder.
std::string dataFolder() {
  ProgressEnvironment environment;
  environment.windows = true;
  environment.localAppData = narrow(environmentValue(L"LOCALAPPDATA"));
  return progressFolder(environment);
}

// Where this puzzle's game is kept between runs; empty when there is no
// data folder.
std::string progressPath(std::uint64_t key) {
  const std::string folder = dataFolder();
  return folder.empty() ? folder : joinPath(folder, progressFileName(key));
}

// The maker the puzzle carries, laid out and started; what went wrong is
// shown in a box (or, for the tests, written to their file).
std::string makeYourOwn(const std::string& containerPath, HWND owner) {
  const MakerStart start = makeYourOwnPuzzle(containerPath, dataFolder());
  if (start.caption.empty()) return start.note;
  const std::wstring messageFile = environmentValue(L"TX_PLAYER_MESSAGES");
  if (!messageFile.empty()) {
    if (FILE* out = _wfopen(messageFile.c_str(), L"ab")) {
      std::fprintf(out, "%s: %s\n", start.caption.c_str(), start.text.c_str());
      std::fclose(out);
    }
  } else {
    MessageBoxW(owner, widen(start.text).c_str(), widen(start.caption).c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
  return start.note;
}

void printNotes(Session& session) {
  for (const std::string& note : session.takeNotes()) std::fprintf(stderr, "puzzle: %s\n", note.c_str());
}

class GdiplusSession {
 public:
  GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token_, &input, nullptr);
  }
  ~GdiplusSession() { Gdiplus::GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const auto started = std::chrono::steady_clock::now();
  GdiplusSession gdiplus;
  // The window takes the work area, less room for its frame.
  RECT work{0, 0, 1024, 768};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const Size windowSize{std::max(64, static_cast<int>(work.right - work.left) - kScreenMargin),
                        std::max(64, static_cast<int>(work.bottom - work.top) - kScreenMargin)};
  const std::string containerPath = puzzleFile();
  LoadedPuzzle puzzle;
  try {
    puzzle = loadPuzzle(containerPath, windowSize);
  } catch (const PuzzleError& e) {
    return fail(e.what(), e.exitStatus());
  } catch (const std::exception& e) {
    return fail(e.what(), static_cast<int>(PuzzleError::Kind::Container));
  }
  for (const std::string& warning : puzzle.warnings) std::fprintf(stderr, "puzzle: %s\n", warning.c_str());

  ProgressFile progressFile(progressPath(puzzle.progressKey));
  SessionSetup setup = sessionSetupFor(puzzle, windowSize, progressFile.path());
  setup.savedGame = progressFile.read();
  Session session(std::move(setup));
  printNotes(session);

  std::string title = displayText(puzzle.settings.title);
  if (title.empty()) title = narrow(kCaption);
  TestHooks hooks;
  const HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  // Made before the window, so it outlives every message the window handles.
  PuzzleSound sound(std::move(puzzle.sound), puzzle.settings.loopSound);
  PlayerWindow window(session, title, hooks, progressFile, started, icon);
  if (auto detail = detailSizeFor(puzzle, {session.cut().width(), session.cut().height()}))
    window.refineWhenShown([path = puzzle.containerPath, member = puzzle.pictureMember,
                            size = *detail](const std::atomic<bool>& stop) {
      PuzzlePictureSource source(path, member, stop);
      return decodeDetail(source, size);
    });
  window.onOtherMessage = [&sound](UINT message, WPARAM wParam, LPARAM) { sound.onNotify(message, wParam); };
  window.onMakeYourOwn = [&containerPath, &window] { return makeYourOwn(containerPath, window.handle()); };
  sound.start(window.handle());
  const int status = window.run(work);
  session.saveNow();
  if (auto failure = progressFile.keep(session)) std::fprintf(stderr, "puzzle: %s\n", failure->c_str());
  printNotes(session);
  return status;
}
