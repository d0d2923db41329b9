#include "options/optform.h"

#include "platform/paths.h"

namespace tx::options {

using forms::Control;
using forms::ControlKind;
using forms::Font;

namespace {

constexpr const char* kDefaultTitle = "Tessellix Puzzle - Click to Begin";

// The dialog's controls at their design positions, in client pixels.
const forms::ControlSpec kLayout[] = {
    {"outputbrowse", ControlKind::Button, {336, 24, 73, 25}, "Browse", Font::Bold9, "", 0, true},
    {"outputbox", ControlKind::Edit, {24, 24, 297, 21}, "", Font::Bold9, "", 1, true},
    {"outputlabel", ControlKind::Label, {24, 48, 53, 13}, "Save To:", Font::Bold9, "", -1, true},
    {"closebrowse", ControlKind::Button, {336, 82, 75, 25}, "Browse", Font::Bold9, "", 2, true},
    {"closebox", ControlKind::Edit, {24, 86, 297, 21}, "", Font::Bold9, "", 3, true},
    {"completionlabel", ControlKind::Label, {24, 112, 176, 13}, "Show Picture Upon Completion", Font::Bold9, "", -1, true},
    {"openbrowse", ControlKind::Button, {336, 144, 75, 25}, "Browse", Font::Bold9, "", 4, false},
    {"openbox", ControlKind::Edit, {24, 144, 297, 21}, "", Font::Bold9, "", 5, false},
    {"openinglabel", ControlKind::Label, {24, 168, 92, 13}, "Opening Picture", Font::Bold9, "", -1, false},
    {"okbutton", ControlKind::Button, {440, 32, 73, 41}, "OK", Font::Bold9, "", 6, true},
    {"titlebox", ControlKind::Edit, {24, 288, 297, 21}, "", Font::Bold9, "", 7, false},
    {"titlelabel", ControlKind::Label, {24, 312, 96, 13}, "Title Bar Caption", Font::Bold9, "", -1, false},
    {"soundbox", ControlKind::Edit, {24, 200, 297, 21}, "", Font::Bold9, "", 8, false},
    {"soundbrowse", ControlKind::Button, {336, 200, 73, 25}, "Browse", Font::Bold9, "", 9, false},
    {"soundlabel", ControlKind::Label, {24, 224, 61, 13}, "Sound File", Font::Bold9, "", -1, false},
    {"Panel1", ControlKind::Panel, {176, 228, 145, 41}, " ", Font::Bold9, "", 10, true},
    {"oncebutton", ControlKind::Radio, {8, 5, 129, 17}, "Play Sound Once", Font::Plain9, "Panel1", 0, false},
    {"loopbutton", ControlKind::Radio, {8, 22, 113, 17}, "Repeat Sound", Font::Plain9, "Panel1", 1, false},
    {"thumbbox", ControlKind::CheckBox, {344, 256, 13, 13}, " ", Font::Bold9, "", 11, true},
    {"thumblabel", ControlKind::Label, {362, 258, 77, 13}, "Allow Thumbnail", Font::Plain9, "", -1, true},
    {"prescrambledbox", ControlKind::CheckBox, {344, 288, 13, 13}, " ", Font::Bold9, "", 12, true},
    {"prescrambledlabel", ControlKind::Label, {362, 290, 94, 13}, "Start Pre-Scrambled", Font::Plain9, "", -1, true},
    // The page also loads puzzle.js, which plays the puzzle where applets no
    // longer run. A row of its own at the foot, placed when the dialog opens.
    {"modernpagebox", ControlKind::CheckBox, {24, 357, 13, 13}, " ", Font::Bold9, "", 13, true},
    {"modernpagelabel", ControlKind::Label, {42, 359, 200, 13}, "Page plays in today's browsers", Font::Plain9, "", -1, true},
    // Every build also writes one self-contained page that mail carries.
    // In the same foot row.
    {"mailpagebox", ControlKind::CheckBox, {264, 357, 13, 13}, " ", Font::Bold9, "", 14, true},
    {"mailpagelabel", ControlKind::Label, {282, 359, 200, 13}, "One-file page for e-mail", Font::Plain9, "", -1, true},
};

// The row added at the foot of either layout for the check box above.
constexpr int kFootRow = 32;

platform::FileDialogSpec soundDialog() {
  platform::FileDialogSpec spec;
  spec.filter =
      "Sound Files (*.wav,*.mid,*.rmi)|*.mid;*.rmi;*.wav|Wave Files (*.wav)|*.wav|Midi Files (*.mid)|*.mid|RMI Files (*.rmi)|*.rmi";
  spec.hideReadOnly = true;
  spec.pathMustExist = true;
  spec.fileMustExist = true;
  return spec;
}

platform::FileDialogSpec saveDialog() {
  platform::FileDialogSpec spec;
  spec.hideReadOnly = true;
  spec.pathMustExist = true;
  return spec;
}

}  // namespace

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
      localgetfile(saveDialog()),
      getsound(soundDialog()),
      platform_(platform),
      getfile_(getfile) {
  titlebox.text = kDefaultTitle;
  oncebutton.checked = true;
  thumbbox.checked = true;
  modernpagebox.checked = true;
  mailpagebox.checked = true;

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

void Toptmenu::deriveSaveTo(const std::string& picture, const std::string& programFolder, bool windowsBuild,
                            bool& picturechanged, KeptPath kept) {
  const bool followsPicture = picture.empty() || outputbox.text.empty() || picturechanged;
  if (picture.empty())
    outputbox.setText(programFolder + "default.html");
  else if (followsPicture)
    outputbox.setText(picture);
  picturechanged = false;
  if (followsPicture || kept == KeptPath::WithBuildExtension)
    outputbox.setText(paths::changeExtension(outputbox.text, windowsBuild ? ".exe" : ".html"));
}

void Toptmenu::prepare(const Opening& opening, bool& picturechanged) {
  windowsBuild = opening.windowsBuild;
  screenHeight = opening.screenHeight;

  deriveSaveTo(opening.picturePath, opening.programFolder, windowsBuild, picturechanged, KeptPath::WithBuildExtension);

  for (const char* name : {"soundbox", "soundlabel", "titlebox", "titlelabel", "oncebutton", "loopbutton", "soundbrowse"})
    control(name).visible = false;

  Control& completionlabel = control("completionlabel");
  // A Both build makes a Windows puzzle too, and that puzzle uses the
  // opening picture, the sound and the title: they must be reachable.
  if (windowsBuild || opening.windowsPuzzle) {
    for (const char* name : {"closebox", "closebrowse", "completionlabel", "openbox", "openbrowse", "openinglabel",
                             "soundbox", "soundlabel", "titlebox", "titlelabel", "oncebutton", "loopbutton",
                             "soundbrowse"})
      control(name).visible = true;
    completionlabel.caption = "Show Picture Or Web Page Upon Completion";
    clientHeight = control("titlelabel").rect.top + 30;
    thumbbox.rect.top = control("soundbrowse").rect.bottom() + 25;
  } else {
    closebox.visible = true;
    completionlabel.visible = true;
    control("closebrowse").visible = false;
    completionlabel.caption = "Launch Web Page Upon Completion";
    for (const char* name : {"openbox", "openbrowse", "openinglabel"}) control(name).visible = false;
    clientHeight = completionlabel.rect.top + 35;
    thumbbox.rect.top = control("okbutton").rect.bottom() + 20;
  }
  prescrambledbox.rect.top = thumbbox.rect.top + 32;
  control("thumblabel").rect.top = thumbbox.rect.top;
  control("prescrambledlabel").rect.top = prescrambledbox.rect.top;
  modernpagebox.rect.top = clientHeight + 10;
  control("modernpagelabel").rect.top = modernpagebox.rect.top + 2;
  mailpagebox.rect.top = modernpagebox.rect.top;
  control("mailpagelabel").rect.top = modernpagebox.rect.top + 2;
  clientHeight += kFootRow;
}

void Toptmenu::outputbrowseClick() {
  localgetfile.title = "Finished Puzzle Path and Filename";
  if (windowsBuild) {
    localgetfile.filter = "Program Files (*.exe)|*.exe";
    localgetfile.defaultExtension = "exe";
  } else {
    localgetfile.filter = "Web Pages (*.html,*.htm)|*.html;*.htm";
    localgetfile.defaultExtension = "htm";
  }
  if (auto chosen = platform_.ui.saveFileDialog(localgetfile)) {
    localgetfile.fileName = *chosen;
    outputbox.setText(*chosen);
  }
}

void Toptmenu::closebrowseClick() {
  if (auto chosen = platform_.ui.openFileDialog(getfile_)) {
    getfile_.fileName = *chosen;
    closebox.setText(*chosen);
  }
}

void Toptmenu::openbrowseClick() {
  if (auto chosen = platform_.ui.openFileDialog(getfile_)) {
    getfile_.fileName = *chosen;
    openbox.setText(*chosen);
  }
}

void Toptmenu::soundbrowseClick() {
  if (auto chosen = platform_.ui.openFileDialog(getsound)) {
    getsound.fileName = *chosen;
    soundbox.setText(*chosen);
  }
}

void Toptmenu::thumblabelClick() { thumbbox.checked = !thumbbox.checked; }
void Toptmenu::prescrambledlabelClick() { prescrambledbox.checked = !prescrambledbox.checked; }
void Toptmenu::modernpagelabelClick() { modernpagebox.checked = !modernpagebox.checked; }
void Toptmenu::mailpagelabelClick() { mailpagebox.checked = !mailpagebox.checked; }

// There is no cancel: closing keeps every edit, by OK or by the close box.
void Toptmenu::okbuttonClick() { close(); }

void Toptmenu::FormShow() {
  color = rootdlg ? rootdlg->color : forms::Rgb{220, 208, 192};
  // Centred vertically on the screen; the horizontal position stays.
  top = (screenHeight - (clientHeight + frameHeight)) / 2;
}

}  // namespace tx::options
