/*
 * Drives the make-puzzle path of the main window through a build fixture. Each test chooses a
 * picture, picks a web, Windows or both build, runs make, and then checks the message boxes shown,
 * the files left in the picture folder and the main window's output fields. Most tests walk a
 * table of cases, each with a fresh fixture under SCOPED_TRACE so a failure names its case.
 * Failures are expected to stop before anything is written and to leave the window usable, which
 * expectRestoredAfterFailure checks. Success texts are compared with the make summary functions,
 * which are also tested directly at the end.
 */
#include <gtest/gtest.h>

#include "make/summaries.h"
#include "make/build_fixture.h"
#include "platform/owner_lock.h"
#include "support/metafile_writer.h"

namespace tx::app {
namespace {

using platform::Answer;
using platform::Cursor;
using tx::testing::readFile;
using tx::testing::writeBmp;
using tx::testing::writeFile;

using MakeFixture = tx::testing::BuildFixture;

// Checks that a refused build hands the window back: the compile button is on again and the cursor
// is back to default. testEnabled is the state the test and tell buttons must show, and every
// caller here leaves it at false.
void expectRestoredAfterFailure(MakeFixture& f, bool testEnabled = false) {
  EXPECT_TRUE(f.main().compilebutton.enabled);
  EXPECT_EQ(f.ui.cursor(), Cursor::Default);
  EXPECT_EQ(f.main().testbutton.enabled, testEnabled);
  EXPECT_EQ(f.main().tellbutton.enabled, testEnabled);
}

// Each case breaks one check and expects exactly one box, with an Ok button and the plain icon.
// htmlfile and tempexefile must stay empty, so a refused build leaves nothing for the later
// commands to act on.
TEST(MakePuzzle, ValidationFailuresInOrder) {
  struct Case {
    const char* name;
    std::function<void(MakeFixture&)> setUp;
    std::function<std::string(MakeFixture&)> text;
    const char* caption;
  };
  // A folder named dir.jpg is reported as not existing, so the existence check only accepts a
  // file. Text or empty bytes under a .jpg name, and BMP bytes under a .png name, are all refused
  // as not valid pictures rather than as missing.
  const Case cases[] = {
      {"picture box empty", [](MakeFixture& f) { f.choose("x"); f.choose(""); },
       [](MakeFixture&) { return std::string("You must first select a picture file"); }, "No Picture File Selected"},
      {"no file", [](MakeFixture& f) { f.choose(f.pics + "gone.jpg"); },
       [](MakeFixture& f) { return "File: " + f.pics + "gone.jpg does not exist."; }, "File Does Not Exist"},
      {"a folder named like a picture",
       [](MakeFixture& f) { std::filesystem::create_directories(f.pics + "dir.jpg"); f.choose(f.pics + "dir.jpg"); },
       [](MakeFixture& f) { return "File: " + f.pics + "dir.jpg does not exist."; }, "File Does Not Exist"},
      {"text named x.jpg", [](MakeFixture& f) { writeFile(f.pics + "x.jpg", "hello"); f.choose(f.pics + "x.jpg"); },
       [](MakeFixture& f) { return "File: " + f.pics + "x.jpg is not a valid picture file."; }, "Picture Not Valid"},
      {"empty file named e.jpg", [](MakeFixture& f) { writeFile(f.pics + "e.jpg", ""); f.choose(f.pics + "e.jpg"); },
       [](MakeFixture& f) { return "File: " + f.pics + "e.jpg is not a valid picture file."; }, "Picture Not Valid"},
      {"no decoder for png", [](MakeFixture& f) { writeBmp(f.pics + "p.png", 2, 2); f.choose(f.pics + "p.png"); },
       [](MakeFixture& f) { return "File: " + f.pics + "p.png is not a valid picture file."; }, "Picture Not Valid"},
      // No copy of a metafile can be made smaller (a picture that can be is
      // offered a copy scaled to fit: fitting_copy_test.cpp).
      {"wider than the player shows",
       [](MakeFixture& f) {
         // The frame is very wide and only slightly tall, so the picture breaks the limit on one
         // side while its total stays small.
         writeFile(f.pics + "wide.emf", tx::testing::makeEmf(0, 0, 2000000, 2646));
         f.choose(f.pics + "wide.emf");
       },
       [](MakeFixture& f) {
         // 75591 is over the 65535 limit on a side, but 75591 x 100 = 7559100 is under 67108864
         // pixels in all. This case therefore proves that the one-side rule alone refuses a
         // picture.
         return "File: " + f.pics +
                "wide.emf is too large to play as a puzzle: it is 75591 x 100 pixels, and a puzzle picture may have at "
                "most 65535 pixels a side and 67108864 pixels in all.";
       },
       "Picture Too Large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFixture f;
    c.setUp(f);
    f.main().compilebutton.enabled = true;  // an empty box leaves it disabled; the click is the handler's
    f.main().compilebuttonClick();
    // ASSERT rather than EXPECT, so lastBox is never read when no box or a second box appeared.
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    EXPECT_EQ(f.lastBox().text, c.text(f));
    EXPECT_EQ(f.lastBox().caption, c.caption);
    EXPECT_EQ(f.lastBox().buttons, platform::Buttons::Ok);
    EXPECT_EQ(f.lastBox().icon, platform::Icon::Plain);
    expectRestoredAfterFailure(f);
    EXPECT_TRUE(f.main().htmlfile.empty() && f.main().tempexefile.empty());
  }
}

// Removing runtime.dll, puzzle.class or rozuri32.bin from the program folder stops a Windows or
// both build. When two are missing, only puzzle.class is reported, so the companions are checked
// one at a time and the check stops at the first one missing.
TEST(MakePuzzle, MissingCompanionsStopWindowsAndBothBuildsFirstMissingOnly) {
  struct Case {
    std::vector<const char*> missing;
    const char* reported;
    const char* caption;
  };
  const Case cases[] = {
      {{"runtime.dll"}, "runtime.dll", "Runtime.dll Not Found"},
      {{"puzzle.class"}, "puzzle.class", "Puzzle.class Not Found"},
      {{"rozuri32.bin"}, "rozuri32.bin", "Rozuri32.bin Not Found"},
      {{"puzzle.class", "rozuri32.bin"}, "puzzle.class", "Puzzle.class Not Found"},
  };
  // Every case runs for both builds that need the companions; a web build is tested alone further
  // down.
  for (const char* build : {"windowsbutton", "bothbutton"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(build) + " " + c.reported);
      MakeFixture f;
      for (const char* name : c.missing) std::filesystem::remove(f.programFolder + name);
      // An old intermediate program is written first. Finding it unchanged afterwards proves that
      // a refused build deletes nothing.
      writeFile(f.tempexe(), "old container");
      f.choose(f.picture);
      f.build(build);
      f.make();
      ASSERT_EQ(f.ui.boxes().size(), 1u);
      EXPECT_EQ(f.lastBox().text, f.programFolder + c.reported +
                                      " a necessary file, cannot be found.  Please correct and try again.");
      EXPECT_EQ(f.lastBox().caption, c.caption);
      expectRestoredAfterFailure(f);
      // Nothing written or deleted.
      EXPECT_EQ(readFile(f.tempexe()), "old container");
      EXPECT_FALSE(f.files.fileExists(f.pics + "Cat.html"));
      EXPECT_FALSE(f.files.fileExists(f.pics + "Cat.exe"));
    }
  }
}

// A web build with no save-to path set names its outputs after the picture's stem, in the
// picture's folder. It records both the page and the program names, but marks the build as web
// only.
TEST(MakePuzzle, WebBuildBesideThePicture) {
  MakeFixture f;
  writeFile(f.tempexe(), "old container");
  f.choose(f.picture);
  f.build("webbutton");
  f.make();
  const std::string html = f.pics + "Cat.html";
  EXPECT_EQ(f.options().outputbox.text, html);
  EXPECT_EQ(f.main().htmlfile, html);
  EXPECT_EQ(f.main().exefile, f.pics + "Cat.exe");
  EXPECT_EQ(f.main().tempexefile, f.tempexe());
  // Even a web build deletes the intermediate program left by an earlier build, although
  // tempexefile still names it.
  EXPECT_FALSE(f.files.fileExists(f.tempexe()));  // an earlier intermediate program is gone
  EXPECT_TRUE(f.main().webonlybuild);
  EXPECT_FALSE(f.main().picturechanged);
  // The applet size written into the page is the fixture picture's 8 by 6.
  EXPECT_NE(readFile(html).find("width=\"8\"\r\nheight=\"6\">"), std::string::npos);
  EXPECT_EQ(readFile(f.pics + "puzzle.class"), "puzzle.class");
  // Exactly these three names are in the folder: no program, no intermediate file and no claim
  // folder remain.
  EXPECT_EQ(tx::testing::folderNames(f.pics), (std::vector<std::string>{"Cat.BMP", "Cat.html", "puzzle.class"}));

  ASSERT_EQ(f.ui.boxes().size(), 1u);
  const auto& summary = f.lastBox();
  EXPECT_EQ(summary.caption, "Tessellix");
  // The summary is shown only after the cursor is back to default.
  EXPECT_EQ(summary.cursorWhenShown, Cursor::Default);
  EXPECT_EQ(summary.text,
            "HTML page to display puzzle created.  To put the puzzle on your web site, copy puzzle.class, " + f.picture +
                ", and " + html + " to your web server.  Make sure capitalization matches.\r\n\r\n"
                "You can also copy and paste the contents of " + html + " into any other html page.");
  EXPECT_TRUE(f.main().compilebutton.enabled && f.main().testbutton.enabled && f.main().tellbutton.enabled);
  // The first cursor change is to the hourglass, so the wait cursor is up before any work starts.
  EXPECT_EQ(f.ui.cursorChanges().front(), Cursor::Hourglass);
}

// Resolves the save-to path typed in the options dialog into the page name. A given extension is
// replaced by .html, a bare folder gets the picture's stem, and a "default" placeholder in any
// case, with .html or .exe, becomes the stem too. A dot in a folder name is not taken as an
// extension, so web.v2/game becomes web.v2/game.html.
TEST(MakePuzzle, OutputNamingFromTheSaveToPath) {
  struct Case {
    const char* name;
    std::function<std::string(MakeFixture&)> saveTo;  // typed into the options dialog
    std::function<std::string(MakeFixture&)> html;
  };
  const Case cases[] = {
      {"named page in another folder", [](MakeFixture& f) { return f.root.folder() + "web/game.htm"; },
       [](MakeFixture& f) { return f.root.folder() + "web/game.html"; }},
      {"folder only", [](MakeFixture& f) { return f.root.folder() + "web/"; },
       [](MakeFixture& f) { return f.root.folder() + "web/Cat.html"; }},
      {"placeholder in any letter case", [](MakeFixture& f) { return f.programFolder + "DeFault.HTML"; },
       [](MakeFixture& f) { return f.programFolder + "Cat.html"; }},
      {"exe placeholder", [](MakeFixture& f) { return f.programFolder + "default.EXE"; },
       [](MakeFixture& f) { return f.programFolder + "Cat.html"; }},
      {"a dotted folder and no extension", [](MakeFixture& f) { return f.root.folder() + "web.v2/game"; },
       [](MakeFixture& f) { return f.root.folder() + "web.v2/game.html"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFixture f;
    std::filesystem::create_directories(f.root.folder() + "web");
    std::filesystem::create_directories(f.root.folder() + "web.v2");
    f.choose(f.picture);
    f.build("webbutton");
    forms::HeadlessFormHost host;
    // The path is typed while the dialog is shown, so it reaches the build the way a user's typing
    // would.
    host.whileShown = [&](forms::Form&) { f.options().outputbox.setText(c.saveTo(f)); };
    forms::ScopedFormHost scoped(f.main().formHost, host);
    f.main().click("optionbutton");
    f.make();
    const std::string html = c.html(f);
    EXPECT_EQ(f.main().htmlfile, html);
    // The program always shares the page's folder and stem, with .exe in place of .html.
    EXPECT_EQ(f.main().exefile, std::filesystem::path(html).replace_extension(".exe").string());
    EXPECT_TRUE(f.files.fileExists(html));
    const std::string folder = std::filesystem::path(html).parent_path().string() + "/";
    EXPECT_TRUE(f.files.fileExists(folder + "Cat.BMP")) << "picture copied beside the page";
    EXPECT_TRUE(f.files.fileExists(folder + "puzzle.class"));
    // The box keeps the typed text, such as game.htm or DeFault.HTML, even though the files are
    // made under the resolved name.
    EXPECT_EQ(f.options().outputbox.text, c.saveTo(f));  // a chosen path is kept as it is
  }
}

// After one build, choosing a picture in another folder moves the save-to path beside the new
// picture, using its stem: dog.bmp in more/ gives more/dog.html.
TEST(MakePuzzle, ANewPictureMovesTheOutputsBesideIt) {
  MakeFixture f;
  f.choose(f.picture);
  f.build("webbutton");
  f.make();
  const std::string other = f.root.folder() + "more/dog.bmp";
  std::filesystem::create_directories(f.root.folder() + "more");
  writeBmp(other, 2, 2);
  f.choose(other);
  f.make();
  EXPECT_EQ(f.options().outputbox.text, f.root.folder() + "more/dog.html");
  EXPECT_TRUE(f.files.fileExists(f.root.folder() + "more/dog.html"));
}

// A page of the same name is replaced only after the File Exists question is answered Yes. The
// picture copy and puzzle.class of the same names beside it are left as they were, and no question
// is asked about them.
TEST(MakePuzzle, ExistingFilesBesideThePageStayUntouched) {
  MakeFixture f;
  const std::string web = f.root.folder() + "web/";
  std::filesystem::create_directories(web);
  writeFile(web + "Cat.BMP", "another picture of that name");
  writeFile(web + "puzzle.class", "an older applet");
  writeFile(web + "Cat.html", "the old page");
  f.options().outputbox.setText(web + "Cat.html");
  f.choose(f.picture);
  f.main().picturechanged = false;  // the save-to path was set after the picture
  f.build("webbutton");
  // The queued Yes is consumed by the File Exists box, the first of the two boxes counted below.
  f.ui.queueAnswer(Answer::Yes);
  f.make();
  EXPECT_NE(readFile(web + "Cat.html"), "the old page");
  EXPECT_EQ(readFile(web + "Cat.BMP"), "another picture of that name");
  EXPECT_EQ(readFile(web + "puzzle.class"), "an older applet");
  ASSERT_EQ(f.ui.boxes().size(), 2u);
  EXPECT_EQ(f.ui.boxes()[0].caption, "File Exists");
  EXPECT_EQ(f.ui.boxes()[1].caption, "Tessellix");
}

// The false argument gives a fixture without the companion files. A web build still writes its
// page, and the failed puzzle.class copy adds no box beyond the summary.
TEST(MakePuzzle, WebBuildWithEveryCompanionMissing) {
  MakeFixture f(false);
  f.choose(f.picture);
  f.build("webbutton");
  f.make();
  EXPECT_TRUE(f.files.fileExists(f.pics + "Cat.html"));
  EXPECT_FALSE(f.files.fileExists(f.pics + "puzzle.class"));
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.lastBox().caption, "Tessellix");
}

// The save-to folder does not exist. picturechanged is cleared so that making keeps this path
// instead of moving the output beside the picture.
TEST(MakePuzzle, APageThatCannotBeWrittenStopsTheBuild) {
  MakeFixture f;
  f.choose(f.picture);
  f.build("webbutton");
  f.options().outputbox.setText(f.root.folder() + "missing/folder/game.html");
  f.main().picturechanged = false;
  f.make();
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  // The Part's sentence, why, and where another folder is chosen.
  const std::string folder = f.root.folder() + "missing/folder/";
  EXPECT_EQ(f.lastBox().text, "File: " + folder + "game.html could not be written.  The folder " + folder +
                                  " does not exist.  Options \u203a Save To picks another folder.");
  EXPECT_EQ(f.lastBox().caption, "Page Not Written");
  expectRestoredAfterFailure(f);
  // A failed page write leaves the build unmarked as web only and records no output, so the last
  // build's results still stand.
  EXPECT_FALSE(f.main().webonlybuild);
  // Nothing was written: what the commands act on is the last build's still.
  EXPECT_TRUE(f.main().htmlfile.empty() && !f.main().lastWritten);
}

// "Page plays in today's browsers": puzzle.js and the files the page names
// by a path off the page are copied beside it, and the summary names them.
TEST(MakePuzzle, APageThatPlaysInBrowsersGetsItsFilesBesideIt) {
  // Both the web and the both builds copy the browser files, and their summaries list them in the
  // same way.
  for (const char* build : {"webbutton", "bothbutton"}) {
    SCOPED_TRACE(build);
    MakeFixture f;
    f.options().modernpagebox.checked = true;
    writeFile(f.programFolder + "puzzle.js", "the web player");
    const std::string elsewhere = f.root.folder() + "elsewhere/";
    std::filesystem::create_directories(elsewhere);
    for (const char* name : {"start.bmp", "done.bmp", "tada.wav"}) writeBmp(elsewhere + name, 2, 2);
    // A sound file already beside the page keeps its contents, yet it is still named among the
    // published files.
    writeFile(f.pics + "tada.wav", "the sound already published");
    f.options().openbox.setText(elsewhere + "start.bmp");
    f.options().closebox.setText(elsewhere + "done.bmp");
    f.options().soundbox.setText(elsewhere + "tada.wav");
    f.choose(f.picture);
    f.make(build);

    EXPECT_EQ(readFile(f.pics + "puzzle.js"), "the web player");
    EXPECT_EQ(readFile(f.pics + "start.bmp"), readFile(elsewhere + "start.bmp"));
    EXPECT_EQ(readFile(f.pics + "done.bmp"), readFile(elsewhere + "done.bmp"));
    EXPECT_EQ(readFile(f.pics + "tada.wav"), "the sound already published");  // a file of that name stays
    EXPECT_NE(readFile(f.pics + "Cat.html").find("</applet>\r\n<script src=\"puzzle.js\"></script>\r\n"),
              std::string::npos);
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    // The order is puzzle.js, then the opening picture, the completion picture and the sound,
    // which is the order the summaries list them in.
    const make::FileNames published{"puzzle.js", "start.bmp", "done.bmp", "tada.wav"};
    const std::string html = f.pics + "Cat.html";
    EXPECT_EQ(f.lastBox().text, std::string(build) == "webbutton"
                                    ? make::webPageSummary(f.picture, html, published)
                                    : make::bothSummary(f.picture, html, f.pics + "Cat.exe", published));
  }
}

// Browsers and the Linux puzzle program show no metafile: a build that
// would need one of them to is refused before anything is written. The
// Windows puzzle program draws metafiles, so a Windows build for Windows is
// made, without a one-file page for e-mail.
TEST(MakePuzzle, AMetafileIsRefusedForEveryOutputThatCannotShowIt) {
  // One WMF and one EMF, so that both metafile kinds are refused the same way.
  const std::pair<const char*, std::vector<std::uint8_t>> pictures[] = {
      {"Cat.wmf", tx::testing::makeWmf(0, 0, 1440, 720, 1440)},
      {"Cat.emf", tx::testing::makeEmf(0, 0, 2646, 1323)},
  };
  const char* const browsers = "web browsers (the puzzle's web page)";
  const char* const linuxPlayer = "the Linux puzzle program";
  struct Case {
    const char* build;
    bool forLinux;
    std::string cannotShow;  // empty: the build is made
  };
  // cannotShow lists every output of the build that cannot show a metafile. A both build for Linux
  // fails on both its outputs, and the text joins them with "and".
  const Case cases[] = {
      {"webbutton", false, browsers},
      {"webbutton", true, browsers},
      {"bothbutton", false, browsers},
      {"bothbutton", true, std::string(browsers) + " and " + linuxPlayer},
      {"windowsbutton", true, linuxPlayer},
      {"windowsbutton", false, ""},
  };
  for (const auto& [name, bytes] : pictures) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.build + (c.forLinux ? " for Linux" : " for Windows"));
      MakeFixture f;
      // The one-file e-mail page is asked for, so the one case that is made must explain why that
      // page was left out.
      f.options().mailpagebox.checked = true;
      if (c.forLinux) f.options().checkRadio(f.options().linuxsystembutton);
      // The fixture's own picture is removed, so the folder holds only the metafile and any
      // outputs.
      std::filesystem::remove(f.picture);
      const std::string picture = f.pics + name;
      writeFile(picture, bytes);
      f.choose(picture);
      f.make(c.build);
      if (c.cannotShow.empty()) {
        EXPECT_TRUE(f.main().exebuilt);
        std::vector<std::string> made{"Cat.exe", name};
        // Sorted because the folder listings compared in this file are in byte order, with
        // capitals before lower case.
        std::sort(made.begin(), made.end());
        EXPECT_EQ(tx::testing::folderNames(f.pics), made);
        EXPECT_NE(f.lastBox().text.find(make::noMailPageForMetafileParagraph()), std::string::npos) << f.lastBox().text;
        continue;
      }
      ASSERT_EQ(f.ui.boxes().size(), 1u);
      EXPECT_EQ(f.lastBox().caption, "Picture Cannot Be Shown");
      EXPECT_EQ(f.lastBox().text,
                "File: " + picture + " is a WMF or EMF metafile, which " + c.cannotShow +
                    " cannot show.  Save it as a JPEG, PNG, GIF or BMP picture, or build a Windows puzzle program "
                    "alone (Build For: Windows, with the puzzle program for Windows), which shows metafiles.");
      expectRestoredAfterFailure(f);
      // Only the metafile remains: the refusal comes before any write.
      EXPECT_EQ(tx::testing::folderNames(f.pics), (std::vector<std::string>{name}));
    }
  }
}

// Two makers building one output at once would each finish whole and
// leave the page of one beside the program of the other: while one holds
// the output's name, the other is refused and writes nothing. A claim that
// a killed maker left is taken over, and a build leaves no claim behind.
TEST(MakePuzzle, OneBuildAtATimePerOutputName) {
  // The build is refused while another holder has the claim on the stem Cat in this folder. A
  // stale claim is taken over, and a finished build removes its claim.
  MakeFixture f;
  f.choose(f.picture);
  {
    platform::NativeFiles otherMaker;
    // A separate NativeFiles stands for another maker holding the claim on this folder and stem.
    const platform::NameClaim building(otherMaker, f.pics, "Cat");
    ASSERT_TRUE(building.held());
    f.make("bothbutton");
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    EXPECT_EQ(f.lastBox().caption, "Puzzle Being Made");
    EXPECT_EQ(f.lastBox().text, "File: " + f.pics +
                                    "Cat is being made by another Tessellix right now.  Try again when it has finished.");
    expectRestoredAfterFailure(f);
    // A held claim shows as a .tx-making-<stem> folder, and the refused build adds nothing beside
    // it.
    EXPECT_EQ(tx::testing::folderNames(f.pics), (std::vector<std::string>{".tx-making-Cat", "Cat.BMP"}));
  }
  // The mark of a maker that was killed: nobody holds it.
  std::filesystem::create_directory(f.pics + ".tx-making-Cat");
  // Recreates the claim folder with a hand-written owner mark that nothing holds, the state a
  // killed maker would leave.
  writeFile(f.pics + ".tx-making-Cat/" + platform::kOwnerMark, "4000000\n");
  f.make("bothbutton");
  EXPECT_TRUE(f.main().exebuilt);
  // The stale claim was taken over, the build completed, and the claim folder is gone afterwards.
  EXPECT_EQ(tx::testing::folderNames(f.pics), (std::vector<std::string>{"Cat.BMP", "Cat.exe", "Cat.html", "puzzle.class"}));
}

// A Windows build copies neither puzzle.js nor puzzle.class, even with the browser page ticked,
// and its summary names only the program.
TEST(MakePuzzle, AWindowsBuildCopiesNoWebFiles) {
  MakeFixture f;
  f.options().modernpagebox.checked = true;
  writeFile(f.programFolder + "puzzle.js", "the web player");
  f.choose(f.picture);
  f.make("windowsbutton");
  EXPECT_EQ(tx::testing::folderNames(f.pics), (std::vector<std::string>{"Cat.BMP", "Cat.exe"}));
  EXPECT_EQ(f.lastBox().text, make::windowsSummary(f.pics + "Cat.exe"));
}

// A completion address that is a web address, and an opening picture that does not exist, are
// neither copied nor listed. puzzle.js is still listed in the summary even though its copy failed.
TEST(MakePuzzle, AWebAddressOrAMissingFileIsNotCopiedNorNamed) {
  MakeFixture f;
  f.options().modernpagebox.checked = true;
  f.options().closebox.setText("WWW.Example.com/done.html");
  f.options().openbox.setText(f.root.folder() + "gone/start.bmp");
  f.choose(f.picture);
  f.make("webbutton");
  // No puzzle.js in the program folder either: the copy fails quietly, as for puzzle.class.
  EXPECT_EQ(tx::testing::folderNames(f.pics), (std::vector<std::string>{"Cat.BMP", "Cat.html", "puzzle.class"}));
  EXPECT_EQ(f.lastBox().text, make::webPageSummary(f.picture, f.pics + "Cat.html", {"puzzle.js"}));
}

// Counts paragraph breaks: the web summary has one, the Windows summary none and the both summary
// two.
TEST(MakePuzzle, SummariesHaveTheirBlankLines) {
  const auto blankLines = [](const std::string& text) {
    std::size_t count = 0;
    // The search resumes at +4, past the whole match, so six line ends in a row count once and
    // eight count twice.
    for (auto at = text.find("\r\n\r\n"); at != std::string::npos; at = text.find("\r\n\r\n", at + 4)) ++count;
    return count;
  };
  EXPECT_EQ(blankLines(make::webPageSummary("/p/c.jpg", "/p/c.html")), 1u);
  EXPECT_EQ(blankLines(make::windowsSummary("/p/c.exe")), 0u);
  EXPECT_EQ(blankLines(make::bothSummary("/p/c.jpg", "/p/c.html", "/p/c.exe")), 2u);
  // The extra files follow puzzle.class, then the picture and the page come last, each separated
  // by a comma.
  EXPECT_EQ(make::webPageSummary("/p/Cat.JPG", "/p/Cat.html", {"puzzle.js", "done.jpg"}),
            "HTML page to display puzzle created.  To put the puzzle on your web site, copy puzzle.class, puzzle.js, "
            "done.jpg, /p/Cat.JPG, and /p/Cat.html to your web server.  Make sure capitalization matches.\r\n\r\n"
            "You can also copy and paste the contents of /p/Cat.html into any other html page.");
  // In the both summaries the last two names are joined by "and" with no comma before it, unlike
  // the web summary.
  EXPECT_NE(make::bothSummary("/p/Cat.JPG", "/p/Cat.html", "/p/Cat.exe", {"puzzle.js"})
                .find("along with puzzle.class, puzzle.js and /p/Cat.JPG.  You "),
            std::string::npos);
  EXPECT_NE(make::bothWindowsNotBuiltSummary("/p/Cat.JPG", "/p/Cat.html", {"puzzle.js"})
                .find("along with puzzle.class, puzzle.js and /p/Cat.JPG.  You "),
            std::string::npos);
}

// The summaries name the system the puzzle program runs on, and say what it needs.
TEST(MakePuzzle, SummariesSayWhereThePuzzleProgramRuns) {
  using package::PuzzleSystem;
  // A Windows system gives "64-bit Windows 7 or later" and a Linux system gives "64-bit Linux".
  // The Linux program path carries no .exe.
  struct Case {
    std::string summary, expected;
  };
  const Case cases[] = {
      {make::windowsSummary("/p/Cat.exe", PuzzleSystem::Windows),
       "Puzzle has been created.  /p/Cat.exe is a stand-alone program file that can be copied or e-mailed to any "
       "computer running 64-bit Windows 7 or later."},
      {make::windowsSummary("/p/Cat", PuzzleSystem::Linux),
       "Puzzle has been created.  /p/Cat is a stand-alone program file that can be copied or e-mailed to any "
       "computer running 64-bit Linux."},
      {make::bothSummary("/p/Cat.JPG", "/p/Cat.html", "/p/Cat.exe", {}, PuzzleSystem::Windows),
       "A Windows puzzle program, and a puzzle web page have been created. \r\n\r\n"
       "Copy or e-mail /p/Cat.exe to any other computer running 64-bit Windows 7 or later.\r\n\r\n"
       "To put on a web page, copy /p/Cat.html to your web server, along with puzzle.class and /p/Cat.JPG.  You "
       "can also paste the contents of /p/Cat.html into any other web page."},
      {make::bothSummary("/p/Cat.JPG", "/p/Cat.html", "/p/Cat", {}, PuzzleSystem::Linux),
       "A Linux puzzle program, and a puzzle web page have been created. \r\n\r\n"
       "Copy or e-mail /p/Cat to any other computer running 64-bit Linux.\r\n\r\n"
       "To put on a web page, copy /p/Cat.html to your web server, along with puzzle.class and /p/Cat.JPG.  You "
       "can also paste the contents of /p/Cat.html into any other web page."},
  };
  // Each summary is built when the table is made and then compared here.
  for (const auto& c : cases) EXPECT_EQ(c.summary, c.expected);
}

}  // namespace
}  // namespace tx::app
