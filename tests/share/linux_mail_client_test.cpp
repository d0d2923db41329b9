// The Linux face of the mail service against stand-ins for xdg-email and
// xdg-mime placed first on PATH: the argument vector, the exit statuses as
// results, the absent tool, and the default handler's name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <filesystem>

#include "make/build_fixture.h"
#include "platform/mail.h"
#include "platform/shell.h"
#include "support/temp_dir.h"

namespace tx::platform {
namespace {

using tx::testing::readFile;
using tx::testing::TempDir;
using tx::testing::writeFile;

// PATH holds only a folder of stand-in tools while the object lives.
class FakeTools {
 public:
  FakeTools() {
    const char* old = std::getenv("PATH");
    oldPath_ = old ? old : "";
    ::setenv("PATH", bin().c_str(), 1);
  }
  ~FakeTools() { ::setenv("PATH", oldPath_.c_str(), 1); }

  std::string bin() const { return dir_.folder() + "bin"; }
  std::string file(const std::string& name) const { return dir_.file(name); }

  // A stand-in that records its arguments, NUL-separated, and exits with
  // `status`. With `held`, it then stays running, as a mail program that
  // shows its compose window does, until release() gives its exit status.
  void addTool(const std::string& name, int status, const std::string& output = "", bool held = false) {
    std::filesystem::create_directories(bin());
    const std::string path = bin() + "/" + name;
    const std::string args = file(name + ".args");
    const std::string release = file(name + ".release");
    // PATH holds the stand-ins alone: other tools are named by their full paths.
    const std::string hold = held ? "while [ ! -s '" + release + "' ]; do /bin/sleep 0.02; done\nexit $(/bin/cat '" +
                                        release + "')\n"
                                  : "";
    writeFile(path, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + args + ".part'\n/bin/mv '" + args + ".part' '" + args +
                        "'\nprintf '%s' '" + output + "'\n" + hold + "exit " + std::to_string(status) + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // Ends a held stand-in with `status`.
  void release(const std::string& name, int status) {
    writeFile(file(name + ".release.part"), std::to_string(status));
    std::filesystem::rename(file(name + ".release.part"), file(name + ".release"));
  }
  // Tools started without being waited for: true once the stand-in has run.
  bool waitForRun(const std::string& name) const {
    for (int i = 0; i < 1000 && !ran(name); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ran(name);
  }
  // The arguments of the last run, without the program name.
  std::vector<std::string> arguments(const std::string& name) const {
    const std::string raw = readFile(file(name + ".args"));
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t end; (end = raw.find('\0', start)) != std::string::npos; start = end + 1)
      args.push_back(raw.substr(start, end - start));
    return args;
  }
  bool ran(const std::string& name) const { return std::filesystem::exists(file(name + ".args")); }

 private:
  TempDir dir_;
  std::string oldPath_;
};

MailMessage sampleMessage(const std::string& attachment) {
  MailMessage m;
  m.subject = "Tessellix Puzzle";
  m.noteText = "Line one\r\n\r\n--not an option & more";
  m.recipients = {{RecipientClass::To, "ann@example.org", "SMTP:ann@example.org"},
                  {RecipientClass::Bcc, "bob@example.org", "SMTP:bob@example.org"},
                  {RecipientClass::Cc, "cy@example.org", "SMTP:cy@example.org"}};
  m.files = {{attachment, -1}};
  return m;
}

TEST(LinuxMailClient, HandsTheMessageToXdgEmailAsSeparateArguments) {
  FakeTools tools;
  tools.addTool("xdg-email", 0);
  const std::string attachment = tools.file("my puzzle & co.exe");
  writeFile(attachment, "sfx");
  LinuxMailClient client;
  EXPECT_TRUE(client.mapiAvailable());
  EXPECT_EQ(client.sendMail(sampleMessage(attachment)), mailresult::kSuccess);
  ASSERT_TRUE(tools.waitForRun("xdg-email"));
  EXPECT_EQ(tools.arguments("xdg-email"),
            (std::vector<std::string>{"--subject", "Tessellix Puzzle", "--body", "Line one\r\n\r\n--not an option & more",
                                      "--attach", attachment, "--bcc", "bob@example.org", "--cc", "cy@example.org",
                                      "ann@example.org"}));
}

// Only statuses that say nothing was started, or an attachment was not
// there to read, are failures; a mail program that ran and then ended
// badly (4, its own status, a signal) is no failure anyone can know of.
TEST(LinuxMailClient, ExitStatusesBecomeResults) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {2, 11}, {3, 2}, {4, 0}, {5, 12}, {77, 0}, {-1, 0}};
  for (const auto& [status, result] : cases) EXPECT_EQ(resultOfXdgEmailExit(status), result) << "exit " << status;
}

// The hand-over returns while the mail program stays open; a failure that
// its tool reports when it ends arrives later, through the callback.
TEST(LinuxMailClient, ReturnsAtOnceAndReportsALateFailureThroughTheCallback) {
  FakeTools tools;
  tools.addTool("xdg-email", 0, "", true);
  const std::string attachment = tools.file("p.exe");
  writeFile(attachment, "sfx");
  LinuxMailClient client;
  // Shared with the watching thread, which may outlive a failed test.
  const auto late = std::make_shared<std::promise<int>>();
  auto outcome = late->get_future();
  EXPECT_EQ(client.sendMail(sampleMessage(attachment), [late](int result) { late->set_value(result); }),
            mailresult::kSuccess);
  ASSERT_TRUE(tools.waitForRun("xdg-email"));
  EXPECT_EQ(outcome.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  tools.release("xdg-email", 2);
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(outcome.get(), mailresult::kAttachmentNotFound);
}

TEST(LinuxMailClient, AMissingAttachmentIsReportedWithoutRunningTheTool) {
  FakeTools tools;
  tools.addTool("xdg-email", 0);
  LinuxMailClient client;
  EXPECT_EQ(client.sendMail(sampleMessage(tools.file("never-made.exe"))), mailresult::kAttachmentNotFound);
  EXPECT_FALSE(tools.ran("xdg-email"));
}

TEST(LinuxMailClient, WithoutXdgEmailTheSendCountsAsCancelledAndTheAnswerIsKept) {
  FakeTools tools;
  LinuxMailClient client;
  EXPECT_FALSE(client.mapiAvailable());
  // Decided once per run: a tool that appears later is not taken up.
  tools.addTool("xdg-email", 0);
  EXPECT_FALSE(client.mapiAvailable());
  MailMessage message;
  EXPECT_EQ(client.sendMail(message), mailresult::kUserAbort);
  EXPECT_FALSE(tools.ran("xdg-email"));
}

// The desktop shell hands a document to xdg-open and returns while the
// handler stays; only statuses that say nothing was opened are reported.
TEST(NativeShell, OpenDocumentReturnsAtOnceAndReportsOnlyWhatOpenedNothing) {
  const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {5, true}, {-1, false}};
  for (const auto& [status, nothing] : cases) EXPECT_EQ(xdgOpenOpenedNothing(status), nothing) << "exit " << status;

  FakeTools tools;
  tools.addTool("xdg-open", 0, "", true);
  const auto notOpened = std::make_shared<std::promise<void>>();
  auto outcome = notOpened->get_future();
  NativeShell shell;
  EXPECT_TRUE(shell.openDocument("-page.html", [notOpened] { notOpened->set_value(); }));
  ASSERT_TRUE(tools.waitForRun("xdg-open"));
  EXPECT_EQ(tools.arguments("xdg-open"), std::vector<std::string>{"./-page.html"});
  EXPECT_EQ(outcome.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  tools.release("xdg-open", 3);
  EXPECT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);

  // Without xdg-open the hand-over cannot start, and says so at once.
  FakeTools none;
  EXPECT_FALSE(NativeShell().openDocument("page.html"));
}

TEST(LinuxMailClient, DefaultHandlerIsWhatXdgMimeNames) {
  {
    FakeTools tools;
    tools.addTool("xdg-mime", 0, "Microsoft-Outlook.desktop\n");
    EXPECT_EQ(LinuxMailClient().defaultMailHandler(), "Microsoft-Outlook.desktop");
    EXPECT_EQ(tools.arguments("xdg-mime"),
              (std::vector<std::string>{"query", "default", "x-scheme-handler/mailto"}));
  }
  {
    FakeTools tools;
    tools.addTool("xdg-mime", 4, "garbage");
    EXPECT_EQ(LinuxMailClient().defaultMailHandler(), "");
  }
  {
    FakeTools tools;  // no xdg-mime at all
    EXPECT_EQ(LinuxMailClient().defaultMailHandler(), "");
  }
}

TEST(LinuxMailClient, TakesAttachmentsWhenTheDesktopNamesAMailProgramAndXdgEmailIsThere) {
  const struct {
    const char* handler;
    bool xdgEmail, attaches;
  } cases[] = {{"thunderbird.desktop", true, true}, {"org.gnome.Evolution.desktop", true, true},
               {"Microsoft-Outlook.desktop", true, true}, {"", true, false}, {"thunderbird.desktop", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.handler) + (c.xdgEmail ? " with xdg-email" : " without xdg-email"));
    FakeTools tools;
    tools.addTool("xdg-mime", 0, std::string(c.handler) + "\n");
    if (c.xdgEmail) tools.addTool("xdg-email", 0);
    EXPECT_EQ(LinuxMailClient().takesAttachments(), c.attaches);
  }
}

// Make Puzzle, then Send To A Friend, with the desktop's own tools stood in
// for: a Thunderbird user gets the one-file page attached, never Cat.exe;
// with the option off, Cat.exe is attached as before.
TEST(LinuxMailClient, SendToAFriendAttachesTheOneFilePageThroughXdgEmail) {
  for (const bool mailPage : {true, false}) {
    SCOPED_TRACE(mailPage ? "one-file page" : "option off");
    FakeTools tools;
    tools.addTool("xdg-mime", 0, "thunderbird.desktop\n");
    tools.addTool("xdg-email", 0);
    testing::BuildFixture f;
    writeFile(f.programFolder + "puzzle.js", "/* the web player */");
    LinuxMailClient mail;
    f.platform.mail = &mail;
    f.options().mailpagebox.checked = mailPage;
    f.choose(f.picture);
    f.make("bothbutton");
    ASSERT_TRUE(f.main().tellbutton.enabled) << f.lastBox().text;
    f.main().click("tellbutton");
    ASSERT_TRUE(tools.waitForRun("xdg-email"));
    const auto args = tools.arguments("xdg-email");
    const auto attach = std::find(args.begin(), args.end(), "--attach");
    ASSERT_NE(attach, args.end());
    ASSERT_NE(attach + 1, args.end());
    EXPECT_EQ(*(attach + 1), f.pics + (mailPage ? "Cat.puzzle.html" : "Cat.exe"));
    EXPECT_EQ(std::count(args.begin(), args.end(), "--attach"), 1);
    EXPECT_TRUE(std::filesystem::exists(*(attach + 1)));
    EXPECT_TRUE(f.shell.opened.empty());
  }
  {
    // No program named: the "mailto:" address, and xdg-email is not run.
    FakeTools tools;
    tools.addTool("xdg-mime", 0, "");
    tools.addTool("xdg-email", 0);
    testing::BuildFixture f;
    writeFile(f.programFolder + "puzzle.js", "/* the web player */");
    LinuxMailClient mail;
    f.platform.mail = &mail;
    f.options().mailpagebox.checked = true;
    f.choose(f.picture);
    f.make("bothbutton");
    f.main().click("tellbutton");
    EXPECT_FALSE(tools.ran("xdg-email"));
    ASSERT_EQ(f.shell.opened.size(), 1u);
    EXPECT_NE(f.shell.opened[0].find("Cat.puzzle.html"), std::string::npos);
  }
}

}  // namespace
}  // namespace tx::platform
