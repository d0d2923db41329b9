// Send To A Friend through the Windows mail face under Wine: the default
// mail program read from the registry, and Simple MAPI reached through
// MAPI32.DLL. This file is built into two programs: one beside our
// recording stand-in mapi32.dll (cmake/windows/tests/fake_mapi32.cpp),
// which gets the call, and one without it, where Wine's own MAPI32.DLL has
// no mail profile and fails the send.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/mail.h"
#include "share/send_to_friend.h"
#include "support/app_fixture.h"
#include "support/temp_dir.h"

namespace tx::app {
namespace {

using tx::testing::readFile;

// Sets a text value under HKEY_LOCAL_MACHINE (`name` null: the default value).
void setMachineText(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(opened);
}

// An Outlook product as the default mail program, and MAPI declared present.
struct OutlookMachine : tx::testing::AppFixture {
  platform::WindowsMailClient mail;
  OutlookMachine() {
    setMachineText(L"Software\\Clients\\Mail", nullptr, L"Microsoft Outlook");
    setMachineText(L"SOFTWARE\\Microsoft\\Windows Messaging Subsystem", L"MAPI", L"1");
    platform.mail = &mail;
    // A finished Windows build.
    main().click("windowsbutton");
    main().exefile = root.file("Cat.exe");
    tx::testing::writeFile(main().exefile, "MZ");
    main().webonlybuild = false;
    main().tellbutton.enabled = true;
  }
  bool besideStandIn() { return files.fileExists(NativeFilesProgramFolder() + "mapi32.dll"); }
  static std::string NativeFilesProgramFolder() { return platform::NativeFiles().programFolder(); }
};

// The mail program runs on its own after the hand-over: its record comes
// when it has come, and a failure reaches the window later.
bool waitForFile(const std::string& path) {
  for (int i = 0; i < 2000 && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(WindowsMail, TheRegistryNamesTheMailProgramAndDeclaresMapi) {
  OutlookMachine m;
  EXPECT_EQ(m.mail.defaultMailHandler(), "Microsoft Outlook");
  EXPECT_TRUE(m.mail.mapiAvailable());
}

TEST(WindowsMail, OurStandInGetsThePuzzleAttachedWithFlags11) {
  OutlookMachine m;
  if (!m.besideStandIn()) GTEST_SKIP() << "this program does not sit beside the stand-in mapi32.dll";
  tx::testing::TempDir dir;
  const std::string record = dir.file("mapi.txt");
  SetEnvironmentVariableA("TX_MAPI_RECORD", record.c_str());
  m.main().click("tellbutton");
  ASSERT_TRUE(waitForFile(record));
  SetEnvironmentVariableA("TX_MAPI_RECORD", nullptr);
  EXPECT_TRUE(m.ui.boxes().empty()) << m.ui.boxes().front().text;
  const std::string made = readFile(record);
  EXPECT_NE(made.find("session=0\nflags=11\nreserved=0\n"), std::string::npos) << made;
  EXPECT_NE(made.find("subject=Tessellix Puzzle\n"), std::string::npos) << made;
  // Real line breaks on this route, and the row that says the puzzle is attached.
  EXPECT_NE(made.find("body=Instructions:\r\n\r\n1. Select or fill in E-mail addresses"), std::string::npos) << made;
  EXPECT_NE(made.find("\r\n\r\nNote: The puzzle is already attached to this E-mail message.\nrecipients=0\n"),
            std::string::npos)
      << made;
  EXPECT_NE(made.find("attachment=" + m.main().exefile + " position=-1\n"), std::string::npos) << made;
}

// With the one-file page, the message carries that page and never the
// program, which mail services refuse, and says so.
TEST(WindowsMail, OurStandInGetsTheOneFilePageAndNotTheProgram) {
  OutlookMachine m;
  if (!m.besideStandIn()) GTEST_SKIP() << "this program does not sit beside the stand-in mapi32.dll";
  m.main().mailpagefile = m.root.file("Cat.puzzle.html");
  tx::testing::writeFile(m.main().mailpagefile, "<!DOCTYPE html>");
  tx::testing::TempDir dir;
  const std::string record = dir.file("mapi.txt");
  SetEnvironmentVariableA("TX_MAPI_RECORD", record.c_str());
  m.main().click("tellbutton");
  ASSERT_TRUE(waitForFile(record));
  SetEnvironmentVariableA("TX_MAPI_RECORD", nullptr);
  EXPECT_TRUE(m.ui.boxes().empty()) << m.ui.boxes().front().text;
  const std::string made = readFile(record);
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
  OutlookMachine m;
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
