// The e-mail hand-off unit: the error table, the outlook rule, the
// "mailto:" encoding and the MAPI message records.
#include <gtest/gtest.h>

#include <cerrno>
#ifdef _WIN32
#include <windows.h>

#include "platform/windows_error.h"
#endif
#include <set>
#include <utility>

#include "support/test_mail.h"
#include "support/test_faces.h"
#include "share/mailto.h"

namespace tx::share {
namespace {

using platform::RecipientClass;
using platform::RecordingMailClient;

// Each of these twelve known results must have a text of its own that says the mail did not go; a
// result that fell back to the system text would read as the ENOENT text set just before the call.
TEST(MapiErrors, EveryKnownResultExplainsItselfAndSaysNothingWasSent) {
  std::set<std::string> texts;
  for (int result : {1, 2, 3, 5, 9, 10, 11, 12, 14, 15, 18, 21}) {
    errno = ENOENT;
    const std::string text = mapiErrorMessage(result);
    EXPECT_NE(text, "No such file or directory") << result << ": a known result has a text of its own";
    EXPECT_TRUE(text.find("no message was sent") != std::string::npos ||
                text.find("No message was sent") != std::string::npos ||
                text.find("the message was not sent") != std::string::npos)
        << result << ": " << text;
    // set::insert returns false in .second when the text is already present, so two results with
    // the same wording fail here.
    EXPECT_TRUE(texts.insert(text).second) << result << " shares its text with another result";
  }
  // The one a user meets most: the mail program's window was cancelled.
  EXPECT_EQ(mapiErrorMessage(1), "The user canceled one of the dialog boxes; no message was sent.");
}

// The system's last error as the platform keeps it: GetLastError on
// Windows, errno elsewhere.
#ifdef _WIN32
void setLastError(int code) { SetLastError(static_cast<DWORD>(code)); }
// The expected text comes from windowsErrorText for ERROR_FILE_NOT_FOUND, so it matches the
// system's own wording rather than a written-out string.
const std::string kFileNotFoundText = platform::windowsErrorText(ERROR_FILE_NOT_FOUND);
constexpr int kFileNotFound = ERROR_FILE_NOT_FOUND;
#else
void setLastError(int code) { errno = code; }
const std::string kFileNotFoundText = "No such file or directory";
constexpr int kFileNotFound = ENOENT;
#endif

// Results outside the known list, including an unassigned one such as 99, fall back to the text of
// the last system error, which is set to file-not-found before each call.
TEST(MapiErrors, OtherResultsCarryTheSystemsTextForTheLastError) {
  // If the system gave only a numbered fallback for this code, the comparison below could not tell
  // the system text from the program's own fallback.
  ASSERT_NE(kFileNotFoundText, "error 2");  // the system has a text of its own
  for (int result : {4, 6, 7, 8, 13, 16, 17, 19, 20, 22, 99}) {
    setLastError(kFileNotFound);
    EXPECT_EQ(mapiErrorMessage(result), kFileNotFoundText) << result;
  }
  // With no error recorded the text does not pretend success.
  setLastError(0);
  // With the last error cleared, the text must not carry the system's "Success" wording. It must
  // still contain the result number, here 4.
  const std::string text = mapiErrorMessage(4);
  EXPECT_EQ(text.find("Success"), std::string::npos);
  EXPECT_NE(text.find('4'), std::string::npos);
}

// True when the handler name contains "outlook" in any letter case. "out look.desktop" fails
// because the space breaks the word, and an empty handler is never Outlook.
TEST(DefaultMail, OutlookInAnyLetterCaseAndNothingElse) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},
      {"thunderbird.desktop", false},
      {"outlook.desktop", true},
      {"Microsoft-OUTLOOK-pwa.desktop", true},
      {"OutLook", true},
      {"out look.desktop", false},
  };
  for (const auto& [handler, outlook] : cases) {
    RecordingMailClient mail;
    mail.handler = handler;
    EXPECT_EQ(DefaultMailIsOutlook(mail), outlook) << handler;
  }
}

// Encoding works byte by byte with uppercase hex. Space becomes %20, & becomes %26, and CR LF
// becomes %0D%0A. The two UTF-8 bytes C3 A9 become %C3%A9, and letters, digits and "-._~" pass
// unchanged.
TEST(MailtoAddress, HeaderValuesArePercentEncoded) {
  // Unreserved characters stay; separators, delimiters and bytes above 127 are encoded.
  EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percentEncode("a b&c=d?e#f%g+h/i:j\r\n"), "a%20b%26c%3Dd%3Fe%23f%25g%2Bh%2Fi%3Aj%0D%0A");
  EXPECT_EQ(percentEncode("caf\xC3\xA9"), "caf%C3%A9");
  EXPECT_EQ(mailtoAddress("Hi there", "x & y\r\n\r\nz"), "mailto:?subject=Hi%20there&body=x%20%26%20y%0D%0A%0D%0Az");
}

// The address is built as "mailto:?subject=" followed by the encoded subject, then "&body="
// followed by the encoded body, and is passed to the shell.
TEST(MailtoAddress, TheShellIsAskedToOpenIt) {
  platform::RecordingShell shell;
  MailToShell(shell, "S", "a&b");
  EXPECT_EQ(shell.opened, std::vector<std::string>{"mailto:?subject=S&body=a%26b"});
  // Nobody handles mailto: addresses: the caller hears of it.
  shell.openResult = false;
  EXPECT_THROW(MailToShell(shell, "S", "b"), MailOpenError);
  // The refused address is still recorded, so MailOpenError is thrown after the shell was asked,
  // not instead of asking it.
  EXPECT_EQ(shell.opened.size(), 2u);
}

// To, Cc and Bcc lists are added in that order. Each recipient's name is the bare address and its
// address carries the "SMTP:" prefix; every file gets position -1.
TEST(MapiMessage, RecipientsInClassOrderAttachmentsInListOrder) {
  RecordingMailClient mail;
  const std::vector<std::string> to{"ann@example.org", "bob@example.org"}, cc{"cy@example.org"},
      bcc{"dee@example.org"}, files{"/a/one.exe", "/b/two & three.exe"};
  SendMapiMessage(mail, to, cc, bcc, files, "Subject", "Body\r\n\r\nend");
  ASSERT_EQ(mail.sent.size(), 1u);
  const auto& m = mail.sent[0];
  EXPECT_EQ(m.subject, "Subject");
  EXPECT_EQ(m.noteText, "Body\r\n\r\nend");
  ASSERT_EQ(m.recipients.size(), 4u);
  const std::tuple<RecipientClass, const char*, const char*> expected[] = {
      {RecipientClass::To, "ann@example.org", "SMTP:ann@example.org"},
      {RecipientClass::To, "bob@example.org", "SMTP:bob@example.org"},
      {RecipientClass::Cc, "cy@example.org", "SMTP:cy@example.org"},
      {RecipientClass::Bcc, "dee@example.org", "SMTP:dee@example.org"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.recipients[i].recipientClass, std::get<0>(expected[i]));
    EXPECT_EQ(m.recipients[i].name, std::get<1>(expected[i]));
    EXPECT_EQ(m.recipients[i].address, std::get<2>(expected[i]));
  }
  ASSERT_EQ(m.files.size(), 2u);
  EXPECT_EQ(m.files[0].pathName, "/a/one.exe");
  EXPECT_EQ(m.files[1].pathName, "/b/two & three.exe");
  EXPECT_EQ(m.files[0].position, -1);
  EXPECT_EQ(m.files[1].position, -1);
}

// Appending an empty list leaves the vector as it was; new entries go after the existing ones.
TEST(MapiMessage, AddingRecipientsGrowsTheArrayAtItsEnd) {
  std::vector<platform::MailRecipient> recipients{{RecipientClass::To, "x", "SMTP:x"}};
  AddMapiRecipients(RecipientClass::Cc, std::vector<std::string>{}, recipients);
  EXPECT_EQ(recipients.size(), 1u);
  AddMapiRecipients(RecipientClass::Bcc, std::vector<std::string>{"y", "z"}, recipients);
  ASSERT_EQ(recipients.size(), 3u);
  EXPECT_EQ(recipients[0].name, "x");
  EXPECT_EQ(recipients[2].recipientClass, RecipientClass::Bcc);
  EXPECT_EQ(recipients[2].address, "SMTP:z");
}

// Any nonzero result becomes a MapiError that carries the result. For 4 the text depends on the
// system error at the moment of failure, so only non-emptiness is checked.
TEST(MapiMessage, EveryResultButSuccessIsRaisedWithItsMessage) {
  for (int result : {1, 2, 3, 11, 21, 4}) {
    RecordingMailClient mail;
    mail.result = result;
    try {
      SendMapiMessage(mail, {}, {}, {}, {}, "s", "b");
      ADD_FAILURE() << "no error for result " << result;
    } catch (const MapiError& e) {
      EXPECT_EQ(e.result(), result);
      EXPECT_FALSE(std::string(e.what()).empty());
      if (result != 4) {
        EXPECT_EQ(e.what(), mapiErrorMessage(result));
      }
    }
  }
}

// An unavailable service is reported as result 1, the user-cancel text, and nothing is handed to
// the client.
TEST(MapiMessage, WithoutAMailServiceTheSendCountsAsCancelled) {
  RecordingMailClient mail;
  mail.available = false;
  try {
    SendMapiMessage(mail, {}, {}, {}, std::vector<std::string>{"/x.exe"}, "s", "b");
    ADD_FAILURE() << "no error";
  } catch (const MapiError& e) {
    EXPECT_EQ(e.result(), 1);
    EXPECT_STREQ(e.what(), "The user canceled one of the dialog boxes; no message was sent.");
  }
  EXPECT_TRUE(mail.sent.empty());
}

}  // namespace
}  // namespace tx::share
