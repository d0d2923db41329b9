// The FLTK dialogs in real windows (under Xvfb, no window manager): the
// main window's picture chooser lists pictures whatever the letter case of
// their extension and nothing else, shows its filter captions once, and
// choosers and message boxes open centred over the window that opens them.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Shared_Image.H>

#include <cstdlib>
#include <memory>
#include <set>

#include "views/fltk/fltk_form_host.h"
#include "platform/fltk_file_chooser.h"
#include "platform/fltk_ui.h"
#include "picture/picture.h"
#include "support/app_fixture.h"
#include "support/png_writer.h"

namespace tx::platform {
namespace {

using tx::testing::AppFixture;
using tx::testing::TempDir;
using tx::testing::writeFile;

std::set<std::string> filesListed(const FileChooser& chooser) {
  std::set<std::string> files;
  for (const auto& name : chooser.listing())
    if (!name.empty() && name.back() != '/') files.insert(name);
  return files;
}

WindowRect rectOf(const Fl_Window& window) { return {window.x(), window.y(), window.w(), window.h()}; }

WindowRect expectedOver(const Fl_Window& owner, const Fl_Window& dialog) {
  int sx, sy, sw, sh;
  Fl::screen_work_area(sx, sy, sw, sh, owner.x() + owner.w() / 2, owner.y() + owner.h() / 2);
  return centredOver(rectOf(owner), dialog.w(), dialog.h(), {sx, sy, sw, sh});
}

void settle() {
  for (int i = 0; i < 20; ++i) Fl::wait(0.01);
}

TEST(DialogWindows, PictureChooserListsPicturesInAnyLetterCase) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display";
  TempDir dir;
  // The chooser lists, at its first entry, exactly the files that picture
  // loading accepts by their names.
  std::set<std::string> pictures, all;
  for (const char* name : {"a.jpg", "B.JPG", "c.gif", "d.txt", "E.Png", "f.jpg.txt", "g.jpeg", "h.ICO", "i.bmp",
                           "j.wmf", "k.emf", "l.tif", "m"}) {
    writeFile(dir.file(name), "x");
    all.insert(name);
    if (picture::pictureKindForPath(name)) pictures.insert(name);
  }
  ASSERT_GT(pictures.size(), 5u);
  ASSERT_LT(pictures.size(), all.size());
  AppFixture f;  // the main window's own picture dialog
  FileDialogSpec spec = f.main().getfile;
  spec.fileName = dir.file("a.jpg");  // opens on the last file chosen and its folder

  Fl_Double_Window owner(150, 120, 601, 372, "Tessellix");
  owner.show();
  settle();
  FileChooser chooser(spec, false);
  chooser.show(&owner);
  settle();

  EXPECT_EQ(filesListed(chooser), pictures);
  // Each entry's caption once, as written.
  const auto captions = chooser.filterCaptions();
  EXPECT_EQ(std::set<std::string>(captions.begin(), captions.end()).size(), captions.size());
  EXPECT_EQ(captions.size(), chooserFilters(spec.filter).size());
  // Any one entry lists a part of them, and no file that does not load.
  std::set<std::string> listedByEntries;
  for (int entry = 1; entry < static_cast<int>(captions.size()); ++entry) {
    chooser.selectFilter(entry);
    const auto listed = filesListed(chooser);
    EXPECT_LT(listed.size(), pictures.size()) << captions[static_cast<std::size_t>(entry)];
    listedByEntries.insert(listed.begin(), listed.end());
  }
  EXPECT_EQ(listedByEntries, pictures);

  EXPECT_EQ(rectOf(chooser.window()), expectedOver(owner, chooser.window()));
  chooser.window().do_callback();  // the close box: a cancel
  EXPECT_EQ(chooser.waitForChoice(), std::nullopt);
}

// The chooser's title outlives the text it was made from (the window would
// otherwise show whatever the freed memory holds).
TEST(DialogWindows, ChooserTitlesAreTheirOwn) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display";
  for (const bool save : {true, false}) {
    auto spec = std::make_unique<FileDialogSpec>();
    spec->title = save ? "Finished Puzzle Path and Filename" : "";
    FileChooser chooser(*spec, save);
    spec.reset();
    chooser.show(nullptr);
    settle();
    ASSERT_NE(chooser.window().label(), nullptr);
    EXPECT_STREQ(chooser.window().label(), save ? "Finished Puzzle Path and Filename" : "Open");
    chooser.window().do_callback();
    EXPECT_EQ(chooser.waitForChoice(), std::nullopt);
  }
}

// The first widget in the window that shows a picture.
const Fl_Widget* pictureShown(const Fl_Group& group) {
  for (int i = 0; i < group.children(); ++i) {
    const Fl_Widget* child = group.child(i);
    if (child->visible() && dynamic_cast<const Fl_Shared_Image*>(const_cast<Fl_Widget*>(child)->image())) return child;
    if (const Fl_Group* inner = const_cast<Fl_Widget*>(child)->as_group())
      if (const Fl_Widget* found = pictureShown(*inner)) return found;
  }
  return nullptr;
}

// The picture dialog previews the selected picture beside the list: a
// plain red PNG shows as red.
TEST(DialogWindows, PictureChooserPreviewsTheSelectedPicture) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display";
  TempDir dir;
  const std::string picture = dir.file("red.png");
  const auto png = tx::testing::pngOf({.width = 8, .height = 8}, [](int, int) { return tx::testing::Rgba{255, 0, 0}; });
  writeFile(picture, std::string(png.begin(), png.end()));
  AppFixture f;
  FileDialogSpec spec = f.main().getfile;
  spec.fileName = picture;
  FileChooser chooser(spec, false);
  chooser.show(nullptr);
  settle();
  for (int i = 0; i < 100 && !pictureShown(chooser.window()); ++i) Fl::wait(0.02);
  const Fl_Widget* preview = pictureShown(chooser.window());
  ASSERT_NE(preview, nullptr) << "no preview shown";
  const Fl_Image& image = *const_cast<Fl_Widget*>(preview)->image();
  ASSERT_GT(image.w(), 0);
  ASSERT_GE(image.d(), 3);
  ASSERT_GT(image.count(), 0);
  const auto* pixel = reinterpret_cast<const unsigned char*>(image.data()[0]);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);
  chooser.window().do_callback();
  EXPECT_EQ(chooser.waitForChoice(), std::nullopt);
}

TEST(DialogWindows, MessageBoxOpensOverTheActiveWindow) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display";
  Fl_Double_Window main(40, 30, 601, 372, "Tessellix");
  main.show();
  settle();
  // A modal dialog elsewhere on the screen, as the options dialog is.
  Fl_Double_Window dialog(500, 400, 540, 342, "Tessellix Options");
  dialog.set_modal();
  dialog.show();
  settle();

  struct Seen {
    WindowRect box, expected;
    std::string caption;
    Fl_Window* owner;
  } seen{{}, {}, "", &dialog};
  // The box is modal: look at it from a timer, then close it.
  Fl::add_timeout(0.3, [](void* data) {
    auto* s = static_cast<Seen*>(data);
    Fl_Window* box = Fl::modal();
    if (!box) return;
    s->caption = box->label() ? box->label() : "";
    s->box = rectOf(*box);
    s->expected = expectedOver(*s->owner, *box);
    box->hide();
  }, &seen);
  FltkUi ui;
  ui.messageBox("File: /pics/x.png is not a valid picture file.", "Picture Not Valid", Buttons::Ok, Icon::Stop);
  EXPECT_EQ(seen.caption, "Picture Not Valid");
  EXPECT_EQ(seen.box, seen.expected);
  EXPECT_NE(seen.box.x, 0);  // not the corner where the window system puts unplaced windows
}

// With Build For "Both", the start choice, the options dialog opens in the
// full layout: its client area reaches below the Title Bar Caption label.
TEST(DialogWindows, OptionsDialogShowsTheFullLayoutForBoth) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display";
  AppFixture f;
  FltkUi ui;
  view::FltkFormHost host(ui);
  f.main().formHost = &host;
  ASSERT_TRUE(f.main().bothbutton.checked);

  struct Seen {
    std::string caption;
    int clientHeight = 0;
    bool titleShown = false;
    forms::Form* options;
  } seen{"", 0, false, &f.options()};
  Fl::add_timeout(0.3, [](void* data) {
    auto* s = static_cast<Seen*>(data);
    Fl_Window* dialog = Fl::modal();
    if (!dialog) return;
    s->caption = dialog->label() ? dialog->label() : "";
    s->clientHeight = dialog->h();
    s->titleShown = s->options->control("titlebox").visible;
    dialog->do_callback();  // the close box
  }, &seen);
  f.main().click("optionbutton");

  EXPECT_EQ(seen.caption, "Tessellix Options");
  // The layout's own rule: the top of the Title Bar Caption label + 30, and
  // the rows of the puzzle program's system and of the browser option below it.
  EXPECT_EQ(seen.clientHeight, f.options().control("titlelabel").rect.top + 30 + 28 + 32);
  EXPECT_TRUE(seen.titleShown);
  f.main().formHost = nullptr;
}

}  // namespace
}  // namespace tx::platform
