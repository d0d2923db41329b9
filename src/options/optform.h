#pragma once
// The options dialog: every puzzle setting besides the picture, the counts
// and Build For. Its controls are the options model itself; the Make Puzzle
// driver, the page writer and the container builder read them directly, and
// hidden controls keep their values. It is created once at start-up and
// lives until the program ends; nothing is saved between runs.
#include <string>

#include "forms/form.h"
#include "package/companions.h"
#include "platform/platform.h"

namespace tx::options {

class Toptmenu : public forms::Form {
 public:
  // `getfile` is the main window's picture dialog, shared with the opening
  // and completion Browse buttons so that its last folder is shared too.
  Toptmenu(platform::Platform& platform, platform::FileDialogSpec& getfile);

  // What the main window knows when it opens the dialog.
  struct Opening {
    std::string picturePath;    // the text of the picture box
    bool windowsBuild = false;  // Build For "Windows"
    std::string programFolder;  // ends in "/"
    int screenHeight = 768;
    // Build For "Windows" or "Both": the puzzle includes a Windows program,
    // so the options that only it uses (opening picture, sound, title) are offered.
    bool windowsPuzzle = false;
  };
  // Derives the save-to path and lays the dialog out for the Build For
  // choice (the steps before the dialog is shown); `picturechanged` is cleared.
  void prepare(const Opening& opening, bool& picturechanged);

  // What becomes of a save-to path the user chose: the dialog gives it the
  // extension of the Build For choice, Make Puzzle keeps it as typed.
  enum class KeptPath { WithBuildExtension, AsTyped };
  // The save-to path follows the picture: the program folder's placeholder
  // "default.html" while no picture is chosen, the picture's own path while
  // nothing else was set or after the picture changed, each with the
  // extension of the Build For choice. `picturechanged` is cleared.
  void deriveSaveTo(const std::string& picture, const std::string& programFolder, bool windowsBuild,
                    bool& picturechanged, KeptPath kept);

  // Handlers.
  void outputbrowseClick();
  void closebrowseClick();
  void openbrowseClick();
  void soundbrowseClick();
  void thumblabelClick();
  void prescrambledlabelClick();
  void modernpagelabelClick();
  void mailpagelabelClick();
  void okbuttonClick();
  void FormShow();

  // The main window's Build For choice as the output Browse needs it.
  bool windowsBuild = false;
  int screenHeight = 768;
  // The outer window height that the vertical centring uses (client + frame).
  int frameHeight = 0;
  const forms::Form* rootdlg = nullptr;

  forms::Control& outputbox;
  forms::Control& closebox;
  forms::Control& openbox;
  forms::Control& soundbox;
  forms::Control& titlebox;
  forms::Control& oncebutton;
  forms::Control& loopbutton;
  forms::Control& thumbbox;
  forms::Control& prescrambledbox;
  // "Page plays in today's browsers": the page loads puzzle.js, which is
  // copied beside it with the files the page names.
  forms::Control& modernpagebox;
  // "One-file page for e-mail": every build also writes the page that
  // carries everything inside it, and Send To A Friend attaches that.
  forms::Control& mailpagebox;
  // "Puzzle program for: Windows / Linux": the system of the puzzle program
  // that a Windows or Both build makes; at start Windows, unless the program
  // folder holds the Linux puzzle program and not the Windows one.
  forms::Control& windowssystembutton;
  forms::Control& linuxsystembutton;

  platform::FileDialogSpec localgetfile;
  platform::FileDialogSpec getsound;

 private:
  package::PuzzleSystem defaultSystem();

  platform::Platform& platform_;
  platform::FileDialogSpec& getfile_;
};

}  // namespace tx::options
