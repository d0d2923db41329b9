#include "app/main_window.h"

#include "app/build_request.h"
#include "formats/app_info.h"
#include "formats/puzzle_rules.h"
#include "options/optform.h"
#include "platform/paths.h"
#include "platform/user_settings.h"
#include "share/help.h"
#include "share/send_to_friend.h"
#include "share/trial_run.h"
#include "share/uninstall.h"
#include "zip/zip_writer.h"

namespace tx::app {

using forms::Control;
using forms::ControlKind;
using forms::Font;

namespace {

// The window's controls at their design positions, in client pixels.
const forms::ControlSpec kLayout[] = {
    {"Label6", ControlKind::Label, {16, 16, 38, 13}, "Step 1", Font::Bold9, "", -1},
    {"mainpicturebox", ControlKind::Edit, {70, 16, 307, 21}, "", Font::Bold9, "", 1},
    {"mainbrowse", ControlKind::Button, {390, 16, 75, 25}, "Browse", Font::Bold9, "", 0},
    {"Label3", ControlKind::Label, {70, 40, 218, 13}, "Click the Browse button to select a picture file.", Font::Plain9, "", -1},
    {"Bevel1", ControlKind::HorizontalLine, {16, 64, 449, 2}, "", Font::Window8, "", -1},
    {"Label9", ControlKind::Label, {16, 80, 38, 13}, "Step 2", Font::Bold9, "", -1},
    {"Panel1", ControlKind::Panel, {71, 78, 234, 63}, "", Font::Window8, "", 4},
    {"Label8", ControlKind::Label, {8, 8, 44, 13}, "Build For:", Font::Plain9, "Panel1", -1},
    {"webbutton", ControlKind::Radio, {96, 6, 90, 17}, "Web Page", Font::Bold9, "Panel1", 0},
    {"windowsbutton", ControlKind::Radio, {96, 24, 90, 17}, "Windows", Font::Bold9, "Panel1", 1},
    {"bothbutton", ControlKind::Radio, {96, 42, 90, 17}, "Both", Font::Bold9, "Panel1", 2},
    // Beside "Windows": whose puzzle program that choice makes, as Options says.
    {"systemlabel", ControlKind::Label, {312, 102, 153, 30}, "", Font::Window8, "", -1},
    {"Bevel2", ControlKind::HorizontalLine, {16, 152, 449, 2}, "", Font::Window8, "", -1},
    {"Label10", ControlKind::Label, {16, 168, 38, 13}, "Step 3", Font::Bold9, "", -1},
    {"columns", ControlKind::SpinEdit, {70, 168, 49, 22}, "", Font::Bold9, "", 2},
    {"Label4", ControlKind::Label, {126, 176, 48, 13}, "Columns", Font::Bold9, "", -1},
    {"rows", ControlKind::SpinEdit, {190, 168, 49, 22}, "", Font::Bold9, "", 3},
    {"Label5", ControlKind::Label, {246, 176, 32, 13}, "Rows", Font::Bold9, "", -1},
    {"Label11", ControlKind::Label, {296, 168, 38, 13}, "Step 4", Font::Bold9, "", -1},
    {"optionbutton", ControlKind::Button, {351, 164, 113, 25}, "Options", Font::Bold9, "", 7},
    {"Bevel3", ControlKind::HorizontalLine, {16, 200, 449, 2}, "", Font::Window8, "", -1},
    {"Label12", ControlKind::Label, {16, 216, 38, 13}, "Step 5", Font::Bold9, "", -1},
    {"compilebutton", ControlKind::Button, {72, 212, 113, 25}, "Make Puzzle", Font::Bold9, "", 8},
    {"Label13", ControlKind::Label, {296, 216, 38, 13}, "Step 6", Font::Bold9, "", -1},
    {"testbutton", ControlKind::Button, {352, 212, 113, 25}, "Test Puzzle", Font::Bold9, "", 10},
    {"Bevel4", ControlKind::HorizontalLine, {16, 248, 449, 2}, "", Font::Window8, "", -1},
    {"Label14", ControlKind::Label, {16, 264, 38, 13}, "Step 7", Font::Bold9, "", -1},
    {"tellbutton", ControlKind::Button, {72, 260, 153, 25}, "Send To A Friend", Font::Bold9, "", 11},
    {"Label16", ControlKind::Label, {240, 256, 207, 52},
     "This button will start your E-mail program so you can send the puzzle. (Might need to be done manually with some E-mail configurations.)",
     Font::Window8, "", -1},
    {"Bevel5", ControlKind::HorizontalLine, {16, 312, 449, 2}, "", Font::Window8, "", -1},
    {"Bevel6", ControlKind::VerticalLine, {481, 8, 2, 297}, "", Font::Window8, "", -1},
    {"helpbutton", ControlKind::Button, {494, 16, 89, 25}, "Help", Font::Bold9, "", 5},
    {"cancelbutton", ControlKind::Button, {495, 288, 89, 25}, "Quit", Font::Bold9, "", 6},
    {"Label7", ControlKind::Label, {16, 322, 167, 13}, formats::kMakerNotice, Font::Window8, "", -1},
    {"Label1", ControlKind::Link, {16, 338, 177, 13}, formats::kHomePage, Font::Plain9, "", -1},
    // "&&" is the caption escape of a single "&".
    {"Label2", ControlKind::Label, {16, 354, 217, 13}, "Make && distribute as many puzzles as you like.", Font::Window8, "", -1},
    {"uninstallbutton", ControlKind::Button, {408, 344, 73, 19}, "Uninstall", Font::Small7, "", 9},
    {"image", ControlKind::Hidden, {520, 184, 33, 33}, "", Font::Window8, "", -1},
};

// The picture dialog: the first filter entry lists every picture that loads
// (".jpeg" and icons and metafiles too, which load as well as ".jpg"), then
// one entry per type; read-only check box hidden; path and file must exist;
// the selected picture is previewed.
platform::FileDialogSpec pictureDialog() {
  platform::FileDialogSpec spec;
  spec.filter =
      "All (*.bmp;*.jpg,*.gif;*.png)|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.ico;*.wmf;*.emf|Bitmaps (*.bmp)|*.bmp|"
      "JPEG (*.jpg)|*.jpg;*.jpeg|Compuserve GIF (*.gif)|*.gif|PNG (*.png)|*.png|Icons (*.ico)|*.ico|"
      "Metafiles (*.wmf;*.emf)|*.wmf;*.emf";
  spec.filterIndex = 1;
  spec.hideReadOnly = true;
  spec.pathMustExist = true;
  spec.fileMustExist = true;
  spec.preview = true;
  return spec;
}

}  // namespace

Tpfmain::Tpfmain(platform::Platform& platform_, options::Toptmenu& optmenu_)
    : Form(formats::kApplicationTitle, 601, 372),
      mainpicturebox(addControls(kLayout).control("mainpicturebox")),
      webbutton(control("webbutton")),
      windowsbutton(control("windowsbutton")),
      bothbutton(control("bothbutton")),
      columns(control("columns")),
      rows(control("rows")),
      compilebutton(control("compilebutton")),
      testbutton(control("testbutton")),
      tellbutton(control("tellbutton")),
      Label1(control("Label1")),
      getfile(pictureDialog()),
      platform(platform_),
      optmenu(optmenu_),
      zip(*(zip_ = std::make_unique<zip::TZADEva>(platform_.files, platform_.ui))) {
  control("Label16").wordWrap = true;
  control("systemlabel").wordWrap = true;
  cancelButton = "cancelbutton";
  bothbutton.checked = true;
  columns.text = "4";
  columns.minValue = 1;
  columns.maxValue = formats::kMaxColumns;
  rows.text = "3";
  rows.minValue = 1;
  rows.maxValue = formats::kMaxRows;
  compilebutton.enabled = false;
  testbutton.enabled = false;
  tellbutton.enabled = false;

  mainpicturebox.onChange = [this] { mainpictureboxChange(); };
  control("mainbrowse").onClick = [this] { mainbrowseClick(); };
  control("optionbutton").onClick = [this] { optionbuttonClick(); };
  compilebutton.onClick = [this] { compilebuttonClick(); };
  testbutton.onClick = [this] { testbuttonClick(); };
  tellbutton.onClick = [this] { tellbuttonClick(); };
  control("helpbutton").onClick = [this] { helpbuttonClick(); };
  control("cancelbutton").onClick = [this] { cancelbuttonClick(); };
  control("uninstallbutton").onClick = [this] { uninstallbuttonClick(); };
  Label1.onClick = [this] { Label1Click(); };
  onShow = [this] { FormShow(); };
  onClose = [this] { FormClose(); };

  FormCreate();
}

Tpfmain::~Tpfmain() = default;

void Tpfmain::FormCreate() {
  // The picture dialog opens where a picture was last chosen, in this run
  // or an earlier one, while that folder is still there.
  const std::string lastFolder = platform::readSetting(platform.files, platform::kPictureFolderSetting);
  if (!lastFolder.empty() && platform.files.directoryExists(lastFolder)) getfile.initialFolder = lastFolder;
  // The link shows a hand pointer instead of the arrow.
  Label1.handCursor = true;
  picturechanged = false;
}

void Tpfmain::FormShow() {
  color = rootdlg ? rootdlg->color : forms::Rgb{220, 208, 192};
  showPuzzleSystem();
}

void Tpfmain::showPuzzleSystem() {
  control("systemlabel").caption =
      std::string("Puzzle program for: ") + (puzzleSystem() == package::PuzzleSystem::Linux ? "Linux" : "Windows");
}

void Tpfmain::FormClose() {
  // The intermediate puzzle program lives only as long as the window; a
  // missing file or a failed deletion does not matter.
  platform.files.deleteFile(platform::windowsdirfile(platform.files, "puzzle.exe"));
  programEnded = true;
}

void Tpfmain::cancelbuttonClick() { close(); }

void Tpfmain::Label1Click() {
  // Whether a browser opened is not reported.
  platform.shell.openDocument(formats::kHomePage);
}

void Tpfmain::mainbrowseClick() {
  if (auto chosen = platform.ui.openFileDialog(getfile)) {
    getfile.fileName = *chosen;
    platform::writeSetting(platform.files, platform::kPictureFolderSetting, paths::folderPart(*chosen));
    mainpicturebox.setText(*chosen);
  }
}

void Tpfmain::mainpictureboxChange() {
  picturechanged = true;
  compilebutton.enabled = !mainpicturebox.text.empty();
}

void Tpfmain::testbuttonClick() { share::testpuzzle(platform, webonlybuild, htmlfile, tempexefile); }

void Tpfmain::tellbuttonClick() {
  // The message tells about what the last build wrote, not about the Build
  // For choice as it stands now: a program switched to after a web build was
  // never made. A hand-over that failed is said so, with what to do by hand:
  // staying silent would leave the user waiting for a mail program that
  // never comes.
  const make::BuildFor built = lastWritten ? lastWritten->buildFor : buildForOf(*this);
  const bool webPage = built == make::BuildFor::WebPage;
  share::LeftByHand left{!webPage, built != make::BuildFor::Windows, exefile, htmlfile, {}, {}, mailpagefile};
  if (lastWritten) {
    left.pictureName = lastWritten->pictureName;
    left.besidePage = lastWritten->besidePage;
  } else {
    left.pictureName = paths::fileNamePart(mainpicturebox.text);
    if (optmenu.modernpagebox.checked) left.besidePage.push_back("puzzle.js");
  }
  auto& ui = platform.ui;
  const auto showFailure = [&ui, left](const std::string& error) {
    ui.messageBox(share::sendFailureText(error, left), share::kSendFailureCaption, platform::Buttons::Ok,
                  platform::Icon::Stop);
  };
  // The mail program runs on its own; a failure learnt after the hand-over
  // is shown from the window's thread, as the click's own would be.
  const auto failedLater = [&ui, showFailure](const std::string& error) {
    ui.post([showFailure, error] { showFailure(error); });
  };
  try {
    share::sendtofriend(platform, webPage, exefile, mailpagefile, failedLater);
  } catch (const std::exception& error) {
    showFailure(error.what());
  }
}

package::PuzzleSystem Tpfmain::puzzleSystem() const {
  return optmenu.linuxsystembutton.checked ? package::PuzzleSystem::Linux : package::PuzzleSystem::Windows;
}

void Tpfmain::helpbuttonClick() { share::showhelp(platform); }

void Tpfmain::uninstallbuttonClick() {
  if (share::uninstall(platform)) close();
}

}  // namespace tx::app
