/*
 * Lays out the options dialog from one fixed control table, sets its starting values and wires
 * each Browse button, check-box label and OK to its handler. Before each showing, prepare records
 * the Build For choice and screen height, derives the save-to path through deriveSaveTo, then
 * shows or hides the rows that a Windows program uses and moves the check boxes and foot row to
 * fit. The Browse handlers write chosen paths straight into the edit boxes, which the rest of the
 * program reads as the options themselves. FormShow then colours the dialog and centres it
 * vertically using the client height that prepare set.
 */
#include "options/optform.h"

#include "package/companions.h"
#include "platform/paths.h"
#include "platform/user_settings.h"

namespace tx::options {

using forms::Control;
using forms::ControlKind;
using forms::Font;

namespace {

// Starting text of the title box, which only the layout for a Windows puzzle shows.
constexpr const char* kDefaultTitle = "Tessellix Puzzle - Click to Begin";

// The dialog's controls at their design positions, in client pixels.
const forms::ControlSpec kLayout[] = {
    {"outputbrowse", ControlKind::Button, {336, 24, 73, 25}, "Browse", Font::Bold8, "", 0, true},
    {"outputbox", ControlKind::Edit, {24, 24, 297, 21}, "", Font::Bold8, "", 1, true},
    {"outputlabel", ControlKind::Label, {24, 48, 53, 13}, "Save To:", Font::Bold8, "", -1, true},
    {"closebrowse", ControlKind::Button, {336, 82, 75, 25}, "Browse", Font::Bold8, "", 2, true},
    {"closebox", ControlKind::Edit, {24, 86, 297, 21}, "", Font::Bold8, "", 3, true},
    {"completionlabel", ControlKind::Label, {24, 112, 176, 13}, "Show Picture Upon Completion", Font::Bold8, "", -1, true},
    {"openbrowse", ControlKind::Button, {336, 144, 75, 25}, "Browse", Font::Bold8, "", 4, false},
    {"openbox", ControlKind::Edit, {24, 144, 297, 21}, "", Font::Bold8, "", 5, false},
    {"openinglabel", ControlKind::Label, {24, 168, 92, 13}, "Opening Picture", Font::Bold8, "", -1, false},
    {"okbutton", ControlKind::Button, {440, 32, 73, 41}, "OK", Font::Bold8, "", 6, true},
    {"titlebox", ControlKind::Edit, {24, 288, 297, 21}, "", Font::Bold8, "", 7, false},
    {"titlelabel", ControlKind::Label, {24, 312, 96, 13}, "Title Bar Caption", Font::Bold8, "", -1, false},
    {"soundbox", ControlKind::Edit, {24, 200, 297, 21}, "", Font::Bold8, "", 8, false},
    {"soundbrowse", ControlKind::Button, {336, 200, 73, 25}, "Browse", Font::Bold8, "", 9, false},
    {"soundlabel", ControlKind::Label, {24, 224, 61, 13}, "Sound File", Font::Bold8, "", -1, false},
    {"Panel1", ControlKind::Panel, {176, 228, 145, 41}, " ", Font::Bold8, "", 10, true},
    {"oncebutton", ControlKind::Radio, {8, 5, 129, 17}, "Play Sound Once", Font::Window8, "Panel1", 0, false},
    {"loopbutton", ControlKind::Radio, {8, 22, 113, 17}, "Repeat Sound", Font::Window8, "Panel1", 1, false},
    {"thumbbox", ControlKind::CheckBox, {344, 256, 13, 13}, " ", Font::Bold8, "", 11, true},
    {"thumblabel", ControlKind::Label, {362, 258, 77, 13}, "Allow Thumbnail", Font::Window8, "", -1, true},
    {"prescrambledbox", ControlKind::CheckBox, {344, 288, 13, 13}, " ", Font::Bold8, "", 12, true},
    {"prescrambledlabel", ControlKind::Label, {362, 290, 94, 13}, "Start Pre-Scrambled", Font::Window8, "", -1, true},
    // The page also loads puzzle.js, which plays the puzzle where applets no
    // longer run. A row of its own at the foot, placed when the dialog opens.
    {"modernpagebox", ControlKind::CheckBox, {24, 357, 13, 13}, " ", Font::Bold8, "", 13, true},
    {"modernpagelabel", ControlKind::Label, {42, 359, 200, 13}, "Page plays in today's browsers", Font::Window8, "", -1, true},
    // Every build also writes one self-contained page that mail carries.
    // In the same foot row.
    {"mailpagebox", ControlKind::CheckBox, {264, 357, 13, 13}, " ", Font::Bold8, "", 14, true},
    {"mailpagelabel", ControlKind::Label, {282, 359, 200, 13}, "One-file page for e-mail", Font::Window8, "", -1, true},
    // Whose puzzle program a Windows or Both build makes: a row of its own
    // in the full layout, placed when the dialog opens.
    {"Panel2", ControlKind::Panel, {24, 342, 297, 24}, "", Font::Bold8, "", 15, false},
    {"systemlabel", ControlKind::Label, {8, 5, 120, 13}, "Puzzle program for:", Font::Bold8, "Panel2", -1, false},
    {"windowssystembutton", ControlKind::Radio, {140, 3, 75, 17}, "Windows", Font::Bold8, "Panel2", 0, false},
    {"linuxsystembutton", ControlKind::Radio, {220, 3, 70, 17}, "Linux", Font::Bold8, "Panel2", 1, false},
};

// The height of the row that chooses the puzzle program's system.
constexpr int kSystemRow = 28;

// The row added at the foot of either layout for the check box above.
constexpr int kFootRow = 32;

// The first filter entry lists every accepted sound type at once, and both the chosen file and its
// folder must already exist.
platform::FileDialogSpec soundDialog() {
  platform::FileDialogSpec spec;
  spec.filter =
      "Sound Files (*.wav,*.mid,*.rmi)|*.mid;*.rmi;*.wav|Wave Files (*.wav)|*.wav|Midi Files (*.mid)|*.mid|RMI Files (*.rmi)|*.rmi";
  spec.hideReadOnly = true;
  spec.pathMustExist = true;
  spec.fileMustExist = true;
  return spec;
}

// Filter and default extension stay empty here because outputbrowseClick sets them on every
// opening; only the folder must exist, since the output file is usually new.
platform::FileDialogSpec saveDialog() {
  platform::FileDialogSpec spec;
  spec.hideReadOnly = true;
  spec.pathMustExist = true;
  return spec;
}

}  // namespace

// Members initialise in declaration order, and outputbox is the first reference, so its
// initialiser runs addControls before any later control lookup needs the table's controls.
Toptmenu::Toptmenu(platform::Platform& platform, platform::FileDialogSpec& getfile)
    : Form("Tessellix Options", 540, 347),
      outputbox(addControls(kLayout).control("outputbox")),
      closebox(control("closebox")),
      openbox(control("openbox")),
      soundbox(control("soundbox")),
      titlebox(control("titlebox")),
      oncebutton(control("oncebutton")),
      loopbutton(control("loopbutton")),
      thumbbox(control("thumbbox")),
      prescrambledbox(control("prescrambledbox")),
      modernpagebox(control("modernpagebox")),
      mailpagebox(control("mailpagebox")),
      windowssystembutton(control("windowssystembutton")),
      linuxsystembutton(control("linuxsystembutton")),
      localgetfile(saveDialog()),
      getsound(soundDialog()),
      platform_(platform),
      getfile_(getfile) {
  titlebox.text = kDefaultTitle;
  oncebutton.checked = true;
  thumbbox.checked = true;
  modernpagebox.checked = true;
  mailpagebox.checked = true;
  // The system radio starts on whatever defaultSystem finds in the program folder.
  checkRadio(defaultSystem() == package::PuzzleSystem::Linux ? linuxsystembutton : windowssystembutton);

  control("outputbrowse").onClick = [this] { outputbrowseClick(); };
  control("closebrowse").onClick = [this] { closebrowseClick(); };
  control("openbrowse").onClick = [this] { openbrowseClick(); };
  control("soundbrowse").onClick = [this] { soundbrowseClick(); };
  control("thumblabel").onClick = [this] { thumblabelClick(); };
  control("prescrambledlabel").onClick = [this] { prescrambledlabelClick(); };
  control("modernpagelabel").onClick = [this] { modernpagelabelClick(); };
  control("mailpagelabel").onClick = [this] { mailpagelabelClick(); };
  control("okbutton").onClick = [this] { okbuttonClick(); };
  onShow = [this] { FormShow(); };
}

package::PuzzleSystem Toptmenu::defaultSystem() {
  // A maker laid out by a Linux puzzle's "Make your own puzzle" holds the
  // Linux puzzle program alone; asking it for a Windows one would only end
  // in "Runtime.dll Not Found".
  const std::string folder = platform_.files.programFolder();
  // Linux is chosen only when the Linux player exists and the Windows one does not; with both
  // present, or with neither, the result is Windows.
  const bool windowsPlayer = platform_.files.fileExists(package::companionPaths(folder, package::PuzzleSystem::Windows).player);
  const bool linuxPlayer = platform_.files.fileExists(package::companionPaths(folder, package::PuzzleSystem::Linux).player);
  return linuxPlayer && !windowsPlayer ? package::PuzzleSystem::Linux : package::PuzzleSystem::Windows;
}

void Toptmenu::deriveSaveTo(const std::string& picture, const std::string& programFolder, bool windowsBuild,
                            bool& picturechanged, KeptPath kept) {
  // The path follows the picture when no picture is chosen, when the box is empty or when the
  // picture changed; otherwise the user's own path stays.
  const bool followsPicture = picture.empty() || outputbox.text.empty() || picturechanged;
  // With no picture the placeholder goes in the program folder: "/opt/tx/" gives
  // "/opt/tx/default.html".
  if (picture.empty())
    outputbox.setText(programFolder + "default.html");
  else if (followsPicture)
    outputbox.setText(picture);
  // Cleared on every call, so the next call keeps a typed path until the picture changes again.
  picturechanged = false;
  // A path that stays gets the build's extension only with WithBuildExtension, while AsTyped
  // leaves it alone; a followed "C:/p/cat.jpg" in a Windows build becomes "C:/p/cat.exe".
  if (followsPicture || kept == KeptPath::WithBuildExtension)
    outputbox.setText(paths::changeExtension(outputbox.text, windowsBuild ? ".exe" : ".html"));
}

void Toptmenu::prepare(const Opening& opening, bool& picturechanged) {
  // windowsBuild is kept for outputbrowseClick's filter, and screenHeight for FormShow's centring.
  windowsBuild = opening.windowsBuild;
  screenHeight = opening.screenHeight;

  // prepare always passes WithBuildExtension, so even a typed path takes the current Build For
  // extension.
  deriveSaveTo(opening.picturePath, opening.programFolder, windowsBuild, picturechanged, KeptPath::WithBuildExtension);

  // Everything that only a Windows program uses starts hidden; the Windows branch below shows it
  // again, and the web branch leaves it hidden.
  for (const char* name : {"soundbox", "soundlabel", "titlebox", "titlelabel", "oncebutton", "loopbutton", "soundbrowse"})
    control(name).visible = false;

  Control& completionlabel = control("completionlabel");
  // A Both build makes a Windows puzzle too, and that puzzle uses the
  // opening picture, the sound and the title: they must be reachable.
  if (windowsBuild || opening.windowsPuzzle) {
    // Visibility is set control by control, so the panel's label and radios are listed beside
    // Panel2 itself.
    for (const char* name : {"closebox", "closebrowse", "completionlabel", "openbox", "openbrowse", "openinglabel",
                             "soundbox", "soundlabel", "titlebox", "titlelabel", "oncebutton", "loopbutton",
                             "soundbrowse", "Panel2", "systemlabel", "windowssystembutton", "linuxsystembutton"})
      control(name).visible = true;
    completionlabel.caption = "Show Picture Or Web Page Upon Completion";
    // The client area ends 30 pixels under the title label's top (312 + 30 = 342), the system row
    // is placed there, and kSystemRow brings it to 370.
    clientHeight = control("titlelabel").rect.top + 30;
    // The thumbnail check box goes 25 pixels below the sound Browse button's bottom edge, clear of
    // the sound rows.
    thumbbox.rect.top = control("soundbrowse").rect.bottom() + 25;
    control("Panel2").rect.top = clientHeight;
    clientHeight += kSystemRow;
  } else {
    // A web build keeps the completion box, for a page to launch, but hides its Browse button.
    closebox.visible = true;
    completionlabel.visible = true;
    control("closebrowse").visible = false;
    completionlabel.caption = "Launch Web Page Upon Completion";
    for (const char* name : {"openbox", "openbrowse", "openinglabel", "Panel2", "systemlabel",
                             "windowssystembutton", "linuxsystembutton"})
      control(name).visible = false;
    // The client area ends 35 pixels under the completion label's top: 112 + 35 = 147.
    clientHeight = completionlabel.rect.top + 35;
    // With the Windows rows hidden, the check boxes move up to 20 pixels below the OK button.
    thumbbox.rect.top = control("okbutton").rect.bottom() + 20;
  }
  // Either caption is longer than the design one: the label takes the
  // width of the completion box above it, which nothing beside it shares.
  completionlabel.rect.width = closebox.rect.width;
  // Pre-scrambled sits 32 pixels below the thumbnail box, and each label takes its box's top.
  prescrambledbox.rect.top = thumbbox.rect.top + 32;
  control("thumblabel").rect.top = thumbbox.rect.top;
  control("prescrambledlabel").rect.top = prescrambledbox.rect.top;
  // The foot row starts 10 pixels below whichever client height the branch set (370 gives 380, 147
  // gives 157); both check boxes share that top and their labels sit 2 lower.
  modernpagebox.rect.top = clientHeight + 10;
  control("modernpagelabel").rect.top = modernpagebox.rect.top + 2;
  mailpagebox.rect.top = modernpagebox.rect.top;
  control("mailpagelabel").rect.top = modernpagebox.rect.top + 2;
  // The foot row grows the client area by kFootRow: 370 + 32 = 402 in the Windows layout, 147 + 32
  // = 179 in the web one.
  clientHeight += kFootRow;
}

void Toptmenu::outputbrowseClick() {
  localgetfile.title = "Finished Puzzle Path and Filename";
  // Only Build For "Windows" saves a program; a Web or Both build saves a page, so it gets the
  // page filter.
  if (windowsBuild) {
    localgetfile.filter = "Program Files (*.exe)|*.exe";
    localgetfile.defaultExtension = "exe";
  } else {
    localgetfile.filter = "Web Pages (*.html,*.htm)|*.html;*.htm";
    localgetfile.defaultExtension = "htm";
  }
  // A cancelled dialog gives no value and leaves both the box and the remembered file name as they
  // were.
  if (auto chosen = platform_.ui.saveFileDialog(localgetfile)) {
    localgetfile.fileName = *chosen;
    outputbox.setText(*chosen);
  }
}

void Toptmenu::closebrowseClick() {
  // Uses the main window's picture dialog, so the choice lands in that shared spec too, and the
  // chosen folder is written as the picture-folder setting.
  if (auto chosen = platform_.ui.openFileDialog(getfile_)) {
    getfile_.fileName = *chosen;
    platform::writeSetting(platform_.files, platform::kPictureFolderSetting, paths::folderPart(*chosen));
    closebox.setText(*chosen);
  }
}

void Toptmenu::openbrowseClick() {
  // Works like closebrowseClick, but fills the opening picture box.
  if (auto chosen = platform_.ui.openFileDialog(getfile_)) {
    getfile_.fileName = *chosen;
    platform::writeSetting(platform_.files, platform::kPictureFolderSetting, paths::folderPart(*chosen));
    openbox.setText(*chosen);
  }
}

void Toptmenu::soundbrowseClick() {
  // Uses the dialog's own sound spec and writes no folder setting.
  if (auto chosen = platform_.ui.openFileDialog(getsound)) {
    getsound.fileName = *chosen;
    soundbox.setText(*chosen);
  }
}

// Each label toggles its check box, so clicking the caption acts like clicking the box.
void Toptmenu::thumblabelClick() { thumbbox.checked = !thumbbox.checked; }
void Toptmenu::prescrambledlabelClick() { prescrambledbox.checked = !prescrambledbox.checked; }
void Toptmenu::modernpagelabelClick() { modernpagebox.checked = !modernpagebox.checked; }
void Toptmenu::mailpagelabelClick() { mailpagebox.checked = !mailpagebox.checked; }

// There is no cancel: closing keeps every edit, by OK or by the close box.
void Toptmenu::okbuttonClick() { close(); }

void Toptmenu::FormShow() {
  // Without a root dialog, a fixed colour is used.
  color = rootdlg ? rootdlg->color : forms::Rgb{220, 208, 192};
  // Centred vertically on the screen; the horizontal position stays.
  top = (screenHeight - (clientHeight + frameHeight)) / 2;
}

}  // namespace tx::options
