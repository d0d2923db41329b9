// Send To A Friend through the main window: which route the message takes,
// its exact "mailto:" address or MAPI message, and the box that a failure shows.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/test_mail.h"
#include "share/mailto.h"
#include "share/send_to_friend.h"
#include "app/build_request.h"
#include "platform/paths.h"
#include "support/app_fixture.h"

namespace tx::app {
namespace {

using platform::RecordingMailClient;
using tx::testing::AppFixture;

const std::string kExe = "/home/ann/My Puzzles & Co/cat+dog.exe";

// A whole program whose mail service records what it is handed.
struct FriendFixture : AppFixture {
  RecordingMailClient mail;
  FriendFixture() { platform.mail = &mail; }

  // The state a finished build leaves, and the Build For choice of that build.
  void finishBuild(const std::string& buildFor) {
    auto& m = main();
    m.click(buildFor);
    m.exefile = kExe;
    m.htmlfile = "/home/ann/My Puzzles & Co/cat+dog.html";
    m.webonlybuild = buildFor == "webbutton";
    make::BuildResult built;
    built.buildFor = buildForOf(m);
    built.pictureName = paths::fileNamePart(m.mainpicturebox.text);
    built.besidePage = {"puzzle.js"};
    m.lastWritten = built;
    m.testbutton.enabled = m.tellbutton.enabled = true;
  }
  void send() { main().click("tellbutton"); }
};

const char* const kWebAddress =
    "mailto:?subject=Tessellix%20Puzzle&body=Instructions%3A%0D%0A%0D%0A1.%20Select%20or%20fill%20in%20E-mail%20"
    "addresses%20of%20the%20people%20that%20you%20want%20to%20tell%20about%20this%20puzzle.%0D%0A%0D%0A2.%20Erase%20"
    "these%20instructions%2C%20and%20write%20a%20note%20about%20the%20puzzle.%0D%0A%0D%0A3.%20Include%20a%20link%20"
    "to%20your%20web%20page.%20Just%20write%20the%20URL%20%28web%20page%20address%29%20in%20your%20note.%20Or%2C%20"
    "make%20a%20Windows-based%20version%20of%20this%20puzzle%2C%20which%20can%20be%20attached%20to%20E-mail.";

const char* const kAttachByHandAddress =
    "mailto:?subject=Tessellix%20Puzzle&body=Instructions%3A%0D%0A%0D%0A1.%20Select%20or%20fill%20in%20E-mail%20"
    "addresses%20of%20the%20people%20that%20you%20want%20to%20tell%20about%20this%20puzzle.%0D%0A%0D%0A2.%20Erase%20"
    "these%20instructions%2C%20and%20write%20a%20note%20about%20the%20puzzle.%0D%0A%0D%0A4.%20Attach%20%2Fhome%2Fann"
    "%2FMy%20Puzzles%20%26%20Co%2Fcat%2Bdog.exe%20to%20this%20message.%0D%0A%0D%0A%28In%20most%20E-Mail%20programs"
    "%2C%20you%20can%20click%20a%20paperclip%20icon%20to%20attach%20files.%29";

const char* const kMapiBody =
    "Instructions:\r\n\r\n"
    "1. Select or fill in E-mail addresses of the people that you want to tell about this puzzle.\r\n\r\n"
    "2. Erase these instructions, and write a note about the puzzle.\r\n\r\n"
    "Note: The puzzle is already attached to this E-mail message.";

TEST(SendToAFriend, DisabledBeforeTheFirstBuild) {
  FriendFixture f;
  f.mail.handler = "outlook.desktop";
  f.send();
  EXPECT_TRUE(f.shell.opened.empty());
  EXPECT_TRUE(f.mail.sent.empty());
}

TEST(SendToAFriend, WebBuildUsesTheMailtoAddressWhateverTheMailProgram) {
  for (const char* handler : {"", "thunderbird.desktop", "outlook.desktop"}) {
    SCOPED_TRACE(handler);
    FriendFixture f;
    f.mail.handler = handler;
    f.finishBuild("webbutton");
    f.send();
    EXPECT_EQ(f.shell.opened, std::vector<std::string>{kWebAddress});
    EXPECT_TRUE(f.mail.sent.empty());
    EXPECT_TRUE(f.ui.boxes().empty());
  }
}

TEST(SendToAFriend, WindowsOrBothWithAnotherMailProgramAsksToAttachTheFileByHand) {
  for (const char* buildFor : {"windowsbutton", "bothbutton"})
    for (const char* handler : {"", "thunderbird.desktop", "userapp-Evolution-X1.desktop"}) {
      SCOPED_TRACE(std::string(buildFor) + " " + handler);
      FriendFixture f;
      f.mail.handler = handler;
      f.finishBuild(buildFor);
      f.send();
      EXPECT_EQ(f.shell.opened, std::vector<std::string>{kAttachByHandAddress});
      EXPECT_TRUE(f.mail.sent.empty());
    }
}

TEST(SendToAFriend, WindowsOrBothWithOutlookAttachesThePuzzle) {
  for (const char* buildFor : {"windowsbutton", "bothbutton"}) {
    SCOPED_TRACE(buildFor);
    FriendFixture f;
    f.mail.handler = "Microsoft-OutLook.desktop";
    f.finishBuild(buildFor);
    f.send();
    ASSERT_EQ(f.mail.sent.size(), 1u);
    const auto& m = f.mail.sent[0];
    EXPECT_EQ(m.subject, "Tessellix Puzzle");
    EXPECT_EQ(m.noteText, kMapiBody);
    EXPECT_TRUE(m.recipients.empty());
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files[0].pathName, kExe);
    EXPECT_EQ(m.files[0].position, -1);
    EXPECT_TRUE(f.shell.opened.empty());
  }
}

TEST(SendToAFriend, FollowsWhatTheLastBuildMadeNotTheChoiceAsItStandsNow) {
  // A web build, then a switch to Windows: the message is the web page's,
  // and names no program, for none was made.
  {
    FriendFixture f;
    f.finishBuild("webbutton");
    f.main().click("windowsbutton");
    f.send();
    EXPECT_EQ(f.shell.opened, std::vector<std::string>{kWebAddress});
  }
  {
    FriendFixture f;
    f.mail.handler = "outlook.desktop";
    f.finishBuild("webbutton");
    f.main().click("bothbutton");
    f.send();
    EXPECT_TRUE(f.mail.sent.empty());
    EXPECT_EQ(f.shell.opened, std::vector<std::string>{kWebAddress});
    EXPECT_TRUE(f.ui.boxes().empty());
  }
  {
    // A Windows build, then a switch to Web Page: the program is attached.
    FriendFixture f;
    f.mail.handler = "outlook.desktop";
    f.finishBuild("windowsbutton");
    f.main().click("webbutton");
    f.send();
    ASSERT_EQ(f.mail.sent.size(), 1u);
    EXPECT_EQ(f.mail.sent[0].files.at(0).pathName, kExe);
    EXPECT_EQ(f.mail.sent[0].noteText, kMapiBody);
    EXPECT_TRUE(f.shell.opened.empty());
  }
}

const std::string kMailPage = "/home/ann/My Puzzles & Co/cat+dog.puzzle.html";
const std::string kRows1To3 =
    "Instructions:\r\n\r\n"
    "1. Select or fill in E-mail addresses of the people that you want to tell about this puzzle.\r\n\r\n"
    "2. Erase these instructions, and write a note about the puzzle.\r\n\r\n";
const std::string kProgramElsewhere =
    "Note: Mail services refuse programs, so cat+dog.exe is not part of this message. Hand it over another way, for "
    "example on a USB stick or in a shared folder.\r\n\r\n";
const std::string kAttachPageByHand =
    "3. Attach " + kMailPage + " to this message.\r\n\r\n"
    "(In most E-Mail programs, you can click a paperclip icon to attach files.)\r\n\r\n";
const std::string kOnAPhone = "\r\n\r\nOn a phone: save the attached page, then open it in the web browser.";
const std::string kPageAttached =
    "Note: The puzzle is attached to this E-mail message as a web page that opens in any browser, on a computer or a "
    "phone." + kOnAPhone;
const std::string kPageToAttach =
    "Note: The puzzle travels as that one web page, which opens in any browser, on a computer or a phone." + kOnAPhone;

// The body of a message that carries the one-file page, for each Build For
// choice, attached by the mail program or by hand.
TEST(SendToAFriend, BodyRowsOfTheOneFilePage) {
  const struct {
    bool webPage, attached;
    std::string body;
  } cases[] = {
      {true, true, kRows1To3 + kPageAttached},
      {false, true, kRows1To3 + kProgramElsewhere + kPageAttached},
      {true, false, kRows1To3 + kAttachPageByHand + kPageToAttach},
      {false, false, kRows1To3 + kAttachPageByHand + kProgramElsewhere + kPageToAttach},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.webPage ? "web" : "windows or both") + (c.attached ? ", attached" : ", by hand"));
    EXPECT_EQ(share::friendBody(c.webPage, c.attached, kExe, kMailPage), c.body);
  }
}

TEST(SendToAFriend, TheOneFilePageIsAttachedAndNeverTheProgram) {
  for (const char* buildFor : {"webbutton", "windowsbutton", "bothbutton"}) {
    SCOPED_TRACE(buildFor);
    {
      FriendFixture f;
      f.mail.handler = "outlook.desktop";
      f.finishBuild(buildFor);
      f.main().mailpagefile = kMailPage;
      f.send();
      ASSERT_EQ(f.mail.sent.size(), 1u);
      const auto& m = f.mail.sent[0];
      EXPECT_EQ(m.subject, "Tessellix Puzzle");
      ASSERT_EQ(m.files.size(), 1u);
      EXPECT_EQ(m.files[0].pathName, kMailPage);
      EXPECT_EQ(m.noteText, share::friendBody(std::string(buildFor) == "webbutton", true, kExe, kMailPage));
      EXPECT_TRUE(f.shell.opened.empty());
    }
    {
      // No mail program that takes attachments: the address asks for the page by hand.
      FriendFixture f;
      f.mail.handler = "";
      f.finishBuild(buildFor);
      f.main().mailpagefile = kMailPage;
      f.send();
      EXPECT_TRUE(f.mail.sent.empty());
      ASSERT_EQ(f.shell.opened.size(), 1u);
      EXPECT_EQ(f.shell.opened[0],
                share::mailtoAddress("Tessellix Puzzle",
                                     share::friendBody(std::string(buildFor) == "webbutton", false, kExe, kMailPage)));
      EXPECT_NE(f.shell.opened[0].find(share::percentEncode(kMailPage)), std::string::npos);
    }
  }
  {
    // A failed hand-over names the page to attach by hand.
    FriendFixture f;
    f.mail.handler = "outlook.desktop";
    f.mail.result = platform::mailresult::kFailure;
    f.finishBuild("bothbutton");
    f.main().mailpagefile = kMailPage;
    f.send();
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    EXPECT_EQ(f.ui.boxes()[0].text,
              share::mapiErrorMessage(2) + "\r\n\r\nAttach the puzzle to your message by hand:\r\n" + kMailPage +
                  "\r\n\r\nPublish the files of the web page puzzle:\r\n/home/ann/My Puzzles & Co/cat+dog.html\r\n"
                  "/home/ann/My Puzzles & Co/puzzle.class\r\n/home/ann/My Puzzles & Co/puzzle.js");
  }
}

// A mail service that fails in a way of its own.
struct ThrowingMailClient : RecordingMailClient {
  int sendMail(const platform::MailMessage&, platform::LateMailResult) override {
    throw std::runtime_error("mail program crashed");
  }
};

const std::string kAttachByHand = "\r\n\r\nAttach the puzzle to your message by hand:\r\n" + kExe;
const std::string kPublish =
    "\r\n\r\nPublish the files of the web page puzzle:\r\n/home/ann/My Puzzles & Co/cat+dog.html\r\n"
    "/home/ann/My Puzzles & Co/cat.png\r\n/home/ann/My Puzzles & Co/puzzle.class\r\n"
    "/home/ann/My Puzzles & Co/puzzle.js";  // the page plays in today's browsers by default
const std::string kNoMailProgram =
    "The E-mail program could not be started: no program on this computer opens \"mailto:\" addresses.";

// A failed hand-over shows one box, captioned "Send To A Friend": the
// error's text, then the puzzle to attach by hand and, when a page was
// made, the page's files to publish.
TEST(SendToAFriend, EveryFailureShowsOneBoxWithWhatToDoByHand) {
  for (int result : {1, 2, 3, 4, 5, 9, 10, 11, 12, 14, 15, 18, 21, 99}) {
    SCOPED_TRACE(result);
    FriendFixture f;
    f.mail.handler = "outlook.desktop";
    f.mail.result = result;
    f.finishBuild("windowsbutton");
    EXPECT_NO_THROW(f.send());
    EXPECT_EQ(f.mail.sent.size(), 1u);
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    EXPECT_EQ(f.ui.boxes()[0].caption, "Send To A Friend");
    const std::string& text = f.ui.boxes()[0].text;
    // Results without a text of their own carry the system's, which only the moment of failure knows.
    if (result == 4 || result == 99) {
      EXPECT_TRUE(text.ends_with(kAttachByHand) && text.size() > kAttachByHand.size()) << text;
    } else {
      EXPECT_EQ(text, share::mapiErrorMessage(result) + kAttachByHand);
    }
    EXPECT_TRUE(f.main().tellbutton.enabled);
  }
  struct Case {
    const char* what;
    const char* buildFor;
    bool mapiAvailable;
    bool shellTakesIt;
    bool throwing;
    std::string expected;
  };
  const Case cases[] = {
      {"no MAPI service on an Outlook system", "windowsbutton", false, true, false,
       share::mapiErrorMessage(1) + kAttachByHand},
      {"a mail service failing in its own way", "bothbutton", true, true, true, "mail program crashed" + kAttachByHand + kPublish},
      {"no mailto: handler, Windows", "windowsbutton", true, false, false, kNoMailProgram + kAttachByHand},
      {"no mailto: handler, Both", "bothbutton", true, false, false, kNoMailProgram + kAttachByHand + kPublish},
      {"no mailto: handler, Web Page", "webbutton", true, false, false, kNoMailProgram + kPublish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FriendFixture f;
    ThrowingMailClient throwing;
    if (c.throwing) f.platform.mail = &throwing;
    RecordingMailClient& mail = c.throwing ? throwing : f.mail;
    mail.handler = c.shellTakesIt ? "outlook.desktop" : "";
    mail.available = c.mapiAvailable;
    f.shell.openResult = c.shellTakesIt;
    f.main().mainpicturebox.setText("/home/ann/pics/cat.png");
    f.finishBuild(c.buildFor);
    EXPECT_NO_THROW(f.send());
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    EXPECT_EQ(f.ui.boxes()[0].caption, "Send To A Friend");
    EXPECT_EQ(f.ui.boxes()[0].text, c.expected);
  }
  {
    // A hand-over that went through shows nothing.
    FriendFixture f;
    f.finishBuild("windowsbutton");
    f.send();
    EXPECT_EQ(f.shell.opened.size(), 1u);
    EXPECT_TRUE(f.ui.boxes().empty());
  }
}

// The mail program runs on its own after the hand-over: a failure learnt
// only later (no program took the address, the attachment was missing) is
// shown from the window's thread, with the same text and hints as one
// known at once, and nothing is shown before.
TEST(SendToAFriend, AFailureLearntLaterIsShownFromTheWindowsThread) {
  {
    FriendFixture f;
    f.mail.handler = "";
    f.shell.notOpenedLater = true;
    f.main().mainpicturebox.setText("/home/ann/pics/cat.png");
    f.finishBuild("bothbutton");
    f.send();
    EXPECT_TRUE(f.ui.boxes().empty());
    EXPECT_EQ(f.ui.runPosted(), 1);
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    EXPECT_EQ(f.ui.boxes()[0].caption, "Send To A Friend");
    EXPECT_EQ(f.ui.boxes()[0].text, kNoMailProgram + kAttachByHand + kPublish);
  }
  {
    FriendFixture f;
    f.mail.handler = "outlook.desktop";
    f.mail.lateResult = platform::mailresult::kAttachmentNotFound;
    f.finishBuild("windowsbutton");
    f.send();
    EXPECT_TRUE(f.ui.boxes().empty());
    EXPECT_EQ(f.ui.runPosted(), 1);
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    EXPECT_EQ(f.ui.boxes()[0].text, share::mapiErrorMessage(11) + kAttachByHand);
  }
}

}  // namespace
}  // namespace tx::app
