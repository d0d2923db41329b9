// Send To A Friend through the Windows mail face under Wine: the default
// mail program read from the registry, which of them get the puzzle
// attached (those that offer Simple MAPI), and Simple MAPI reached through
// MAPI32.DLL. This file is built into two programs: one beside our
// recording stand-in mapi32.dll (cmake/windows/tests/fake_mapi32.cpp),
// which gets the call, and one without it, where Wine's own MAPI32.DLL has
// no mail profile and fails the send.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "formats/wide_text.h"
#include "platform/mail.h"
#include "share/send_to_friend.h"
#include "support/app_fixture.h"
#include "support/temp_dir.h"

namespace tx::app {
namespace {

using tx::testing::readFile;

constexpr const wchar_t* kClientsKey = L"Software\\Clients\\Mail";
constexpr const wchar_t* kMessagingKey = L"SOFTWARE\\Microsoft\\Windows Messaging Subsystem";

// Sets a text value under HKEY_LOCAL_MACHINE (`name` null: the default value).
void setMachineText(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(opened);
}

// What the registry says about mail: the default mail program's name, the
// library its own key names for Simple MAPI, and the system's "MAPI" value
// (empty: each left out).
struct MailRegistry {
  std::wstring client;
  const wchar_t* libraryValue = nullptr;  // "DLLPath" or "DLLPathEx"
  std::wstring mapi;
};

// Makes the registry say exactly that, whatever an earlier test left there.
void describeMachine(const MailRegistry& machine) {
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClientsKey);
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kMessagingKey, L"MAPI");
  if (!machine.client.empty()) setMachineText(kClientsKey, nullptr, machine.client);
  if (machine.libraryValue)
    setMachineText(std::wstring(kClientsKey) + L"\\" + machine.client, machine.libraryValue,
                   L"C:\\Program Files\\Mail\\mapi-provider.dll");
  if (!machine.mapi.empty()) setMachineText(kMessagingKey, L"MAPI", machine.mapi);
}

const MailRegistry kOutlook{L"Microsoft Outlook", L"DLLPathEx", L"1"};
const MailRegistry kThunderbird{L"Mozilla Thunderbird", L"DLLPath", L"1"};

// The mail program runs on its own after the hand-over: its record comes
// when it has come, and a failure reaches the window later.
bool waitForFile(const std::string& path) {
  for (int i = 0; i < 2000 && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A default mail program and MAPI as `machine` has them, and a finished
// Windows build.
struct MailMachine : tx::testing::AppFixture {
  platform::WindowsMailClient mail;
  explicit MailMachine(const MailRegistry& machine = kOutlook) {
    describeMachine(machine);
    platform.mail = &mail;
    main().click("windowsbutton");
    main().exefile = root.file("Cat.exe");
    tx::testing::writeFile(main().exefile, "MZ");
    main().webonlybuild = false;
    main().tellbutton.enabled = true;
  }
  bool besideStandIn() { return files.fileExists(NativeFilesProgramFolder() + "mapi32.dll"); }
  // Send To A Friend, with the stand-in MAPI library recording the message
  // it is handed: that record, or nullopt when none came.
  std::optional<std::string> sendRecordingMapi() {
    tx::testing::TempDir dir;
    const std::string record = dir.file("mapi.txt");
    SetEnvironmentVariableA("TX_MAPI_RECORD", record.c_str());
    main().click("tellbutton");
    const bool came = waitForFile(record);
    SetEnvironmentVariableA("TX_MAPI_RECORD", nullptr);
    if (!came) return std::nullopt;
    return readFile(record);
  }
  static std::string NativeFilesProgramFolder() { return platform::NativeFiles().programFolder(); }
};

TEST(WindowsMail, TheRegistryNamesTheMailProgramAndDeclaresMapi) {
  MailMachine m;
  EXPECT_EQ(m.mail.defaultMailHandler(), "Microsoft Outlook");
  EXPECT_TRUE(m.mail.mapiAvailable());
}

// Any default mail program gets the puzzle attached when the system
// declares Simple MAPI and the program names the library that serves it;
// every other one gets a "mailto:" address.
TEST(WindowsMail, AttachmentsGoToAnyMailProgramThatOffersSimpleMapi) {
  const struct {
    const char* what;
    MailRegistry machine;
    bool attaches;
  } cases[] = {
      {"Outlook", kOutlook, true},
      {"Thunderbird", kThunderbird, true},
      {"another program, its library under DLLPathEx", {L"Mailwise 7", L"DLLPathEx", L"1"}, true},
      {"MAPI not declared", {L"Mozilla Thunderbird", L"DLLPath", L""}, false},
      {"MAPI declared off", {L"Mozilla Thunderbird", L"DLLPath", L"0"}, false},
      {"a mail program without a MAPI library", {L"Hotmail", nullptr, L"1"}, false},
      {"Outlook without its MAPI library", {L"Microsoft Outlook", nullptr, L"1"}, false},
      {"no default mail program", {L"", nullptr, L"1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    describeMachine(c.machine);
    platform::WindowsMailClient mail;
    EXPECT_EQ(mail.takesAttachments(), c.attaches);
  }
}

// Without Simple MAPI the message goes as a "mailto:" address that asks
// the user to attach the puzzle, and the MAPI library is never called,
// whatever the mail program.
TEST(WindowsMail, WithoutMapiTheMessageGoesAsAMailtoAddress) {
  for (const MailRegistry& machine : {MailRegistry{L"Microsoft Outlook", L"DLLPathEx", L""},
                                      MailRegistry{L"Mozilla Thunderbird", L"DLLPath", L""}}) {
    SCOPED_TRACE(wide::narrow(machine.client));
    MailMachine m(machine);
    tx::testing::TempDir dir;
    const std::string record = dir.file("mapi.txt");
    SetEnvironmentVariableA("TX_MAPI_RECORD", record.c_str());
    m.main().click("tellbutton");
    SetEnvironmentVariableA("TX_MAPI_RECORD", nullptr);
    ASSERT_EQ(m.shell.opened.size(), 1u);
    EXPECT_TRUE(m.shell.opened[0].starts_with("mailto:?subject=Tessellix%20Puzzle&body=")) << m.shell.opened[0];
    EXPECT_NE(m.shell.opened[0].find("4.%20Attach%20"), std::string::npos) << m.shell.opened[0];
    EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(m.ui.boxes().empty());
  }
}

// Outlook, and a mail program of another name that offers Simple MAPI too.
TEST(WindowsMail, OurStandInGetsThePuzzleAttachedWithFlags11) {
  for (const MailRegistry& machine : {kOutlook, kThunderbird}) {
    SCOPED_TRACE(wide::narrow(machine.client));
    MailMachine m(machine);
    if (!m.besideStandIn()) GTEST_SKIP() << "this program does not sit beside the stand-in mapi32.dll";
    const std::optional<std::string> record = m.sendRecordingMapi();
    ASSERT_TRUE(record);
    EXPECT_TRUE(m.ui.boxes().empty()) << m.ui.boxes().front().text;
    EXPECT_TRUE(m.shell.opened.empty());
    const std::string& made = *record;
    EXPECT_NE(made.find("session=0\nflags=11\nreserved=0\n"), std::string::npos) << made;
    EXPECT_NE(made.find("subject=Tessellix Puzzle\n"), std::string::npos) << made;
    // Real line breaks on this route, and the row that says the puzzle is attached.
    EXPECT_NE(made.find("body=Instructions:\r\n\r\n1. Select or fill in E-mail addresses"), std::string::npos) << made;
    EXPECT_NE(made.find("\r\n\r\nNote: The puzzle is already attached to this E-mail message.\nrecipients=0\n"),
              std::string::npos)
        << made;
    EXPECT_NE(made.find("attachment=" + m.main().exefile + " position=-1\n"), std::string::npos) << made;
  }
}

// With the one-file page, the message carries that page and never the
// program, which mail services refuse, and says so.
TEST(WindowsMail, OurStandInGetsTheOneFilePageAndNotTheProgram) {
  MailMachine m;
  if (!m.besideStandIn()) GTEST_SKIP() << "this program does not sit beside the stand-in mapi32.dll";
  m.main().mailpagefile = m.root.file("Cat.puzzle.html");
  tx::testing::writeFile(m.main().mailpagefile, "<!DOCTYPE html>");
  const std::optional<std::string> record = m.sendRecordingMapi();
  ASSERT_TRUE(record);
  EXPECT_TRUE(m.ui.boxes().empty()) << m.ui.boxes().front().text;
  const std::string& made = *record;
  EXPECT_NE(made.find("subject=Tessellix Puzzle\n"), std::string::npos) << made;
  EXPECT_NE(made.find("\r\n\r\nNote: Mail services refuse programs, so Cat.exe is not part of this message. Hand it "
                      "over another way, for example on a USB stick or in a shared folder.\r\n\r\n"
                      "Note: The puzzle is attached to this E-mail message as a web page that opens in any browser, on "
                      "a computer or a phone.\r\n\r\n"
                      "On a phone: save the attached page, then open it in the web browser.\nrecipients=0\n"),
            std::string::npos)
      << made;
  EXPECT_NE(made.find("attachment=" + m.main().mailpagefile + " position=-1\n"), std::string::npos) << made;
  EXPECT_EQ(made.find("attachment=" + m.main().exefile), std::string::npos) << made;
}

TEST(WindowsMail, WinesMapiWithoutAProfileFailsAndTheFailureIsShown) {
  MailMachine m;
  if (m.besideStandIn()) GTEST_SKIP() << "this program sits beside the stand-in mapi32.dll";
  m.main().click("tellbutton");
  for (int i = 0; i < 2000 && m.ui.boxes().empty(); ++i) {
    m.ui.runPosted();
    Sleep(10);
  }
  ASSERT_EQ(m.ui.boxes().size(), 1u);
  EXPECT_EQ(m.ui.boxes()[0].caption, share::kSendFailureCaption);
  EXPECT_EQ(m.ui.boxes()[0].icon, platform::Icon::Stop);
}

}  // namespace
}  // namespace tx::app
