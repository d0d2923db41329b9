#pragma once
// The main window: seven numbered steps from top to bottom (picture, Build
// For, columns and rows, options, Make Puzzle, Test Puzzle, Send To A
// Friend), Help and Quit on the right, Uninstall at the bottom. It holds the
// state that one build leaves for the commands after it.
#include <memory>
#include <optional>
#include <string>

#include "forms/form.h"
#include "forms/form_host.h"
#include "picture/picture.h"
#include "make/make_puzzle.h"
#include "package/companions.h"
#include "platform/platform.h"

namespace tx::options {
class Toptmenu;
}
namespace tx::zip {
class TZADEva;
}

namespace tx::app {

class Tpfmain : public forms::Form {
  // Declared first: the `zip` reference below is bound to it.
  std::unique_ptr<zip::TZADEva> zip_;

 public:
  Tpfmain(platform::Platform& platform, options::Toptmenu& optmenu);
  ~Tpfmain() override;

  // Handlers, named after their control and event.
  void FormCreate();
  void FormShow();
  void FormClose();
  void cancelbuttonClick();
  void Label1Click();
  void mainbrowseClick();
  void mainpictureboxChange();
  void optionbuttonClick();
  void compilebuttonClick();
  void testbuttonClick();
  void tellbuttonClick();
  void helpbuttonClick();
  void uninstallbuttonClick();

  // Controls other parts read and change.
  forms::Control& mainpicturebox;
  forms::Control& webbutton;
  forms::Control& windowsbutton;
  forms::Control& bothbutton;
  forms::Control& columns;
  forms::Control& rows;
  forms::Control& compilebutton;
  forms::Control& testbutton;
  forms::Control& tellbutton;
  forms::Control& Label1;

  // State of the last build, shared with the commands after it.
  std::string htmlfile;
  std::string exefile;
  std::string mailpagefile;  // the one-file page for e-mail of the last build; empty when it wrote none
  std::string tempexefile;
  bool picturechanged = false;
  bool webonlybuild = false;
  bool exebuilt = false;
  // What the last Make Puzzle that got past its checks made.
  std::optional<make::BuildResult> lastBuild;
  // The last build that wrote its files: Send To A Friend tells about what
  // it made, whatever Build For and the options say now.
  std::optional<make::BuildResult> lastWritten;
  // The system the puzzle program is made for (the console's --for); the
  // window always makes Windows puzzles.
  // The options dialog's "Puzzle program for" choice.
  package::PuzzleSystem puzzleSystem() const;
  // Shows that choice at Step 2, beside the Build For choices.
  void showPuzzleSystem();

  // The picture last loaded by Make Puzzle (never shown).
  picture::PictureHolder image;
  // The picture dialog; it keeps the last file chosen and opens on it.
  platform::FileDialogSpec getfile;
  // Set when the program must end (Quit, Escape, close box, Uninstall).
  bool programEnded = false;

  platform::Platform& platform;
  options::Toptmenu& optmenu;
  // The zip writer, kept for the window's lifetime and reused by every Windows build.
  zip::TZADEva& zip;
  // The hidden base dialog form whose colour the window takes when shown.
  const forms::Form* rootdlg = nullptr;
  // Shows the options dialog modally; headless unless the view sets its own.
  forms::FormHost* formHost = &headlessHost_;

 private:
  forms::HeadlessFormHost headlessHost_;
};

}  // namespace tx::app
