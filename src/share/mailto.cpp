/*
 * Builds both e-mail hand-offs: a "mailto:" address whose subject and body are percent-encoded and
 * passed to the shell, and a message of recipients and attachments passed to the mail client.
 * Shell failures raise MailOpenError, and MAPI results other than success raise MapiError. That
 * error's text comes from a fixed table of MAPI results first, then from the system's last error.
 */
#include "share/mailto.h"

#include <cerrno>
#include <map>
#include <system_error>

#include "platform/paths.h"
#ifdef _WIN32
#include "platform/windows_error.h"
#endif

namespace tx::share {

namespace {

// Results without an entry here fall through to the system's last-error text.
const std::map<int, std::string_view> kMapiMessages = {
    {1, "The user canceled one of the dialog boxes; no message was sent."},
    {2, "One or more unspecified errors occurred; no message was sent."},
    {3, "There was no default logon, and the user failed to log on successfully when the logon dialog box was "
        "displayed. No message was sent."},
    {5, "There was insufficient memory to proceed. No message was sent."},
    {9, "There were too many file attachments; no message was sent."},
    {10, "There were too many recipients; no message was sent."},
    {11, "The specified attachment was not found. No message was sent."},
    {12, "The specified attachment could not be open; no message was sent."},
    {14, "A recipient did not appear in the address list; no message was sent."},
    {15, "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC. No message was sent."},
    {18, "The text in the message was too large to sent; the message was not sent."},
    {21, "A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not set. No "
         "message was sent."},
};

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string mapiErrorMessage(int result) {
  if (const auto known = kMapiMessages.find(result); known != kMapiMessages.end()) return std::string(known->second);
#ifdef _WIN32
  // Read before any other call, since later calls can overwrite the thread's last error.
  const DWORD lastError = GetLastError();
#else
  const int lastError = errno;
#endif
  // With no error recorded, the system's text would read "Success".
  if (lastError == 0) return "The e-mail program reported error " + std::to_string(result) + "; no message was sent.";
#ifdef _WIN32
  return platform::windowsErrorText(lastError);
#else
  return std::system_category().message(lastError);
#endif
}

platform::MailClient& mailClientOf(platform::Platform& platform) {
  return platform.mail ? *platform.mail : platform::systemMailClient();
}

bool DefaultMailIsOutlook(platform::MailClient& mail) {
  // A substring test, so a handler name with "outlook" anywhere in it counts.
  return paths::lowerAZ(mail.defaultMailHandler()).find("outlook") != std::string::npos;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // Unsigned, so bytes above 0x7F, such as those of UTF-8 text, shift and mask into the table's
    // range.
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out += ch;
    } else {
      // For example, a space (0x20) becomes %20, and byte 0xC3 becomes %C3: 0xC3 >> 4 is 12, which
      // gives 'C', and 0xC3 & 0x0F is 3, which gives '3'.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string mailtoAddress(std::string_view subject, std::string_view body) {
  // The literal '?', '=' and '&' separate the headers, so an '&' or '=' inside the subject or body
  // must be escaped, which percentEncode does.
  return "mailto:?subject=" + percentEncode(subject) + "&body=" + percentEncode(body);
}

void MailToShell(platform::Shell& shell, std::string_view subject, std::string_view body,
                 platform::NotOpened notOpened) {
  // False means nothing could be started at once; a failure found later goes to notOpened instead
  // of this exception.
  if (!shell.openDocument(mailtoAddress(subject, body), std::move(notOpened))) throw MailOpenError();
}

void AddMapiRecipients(platform::RecipientClass recipientClass, std::span<const std::string> list,
                       std::vector<platform::MailRecipient>& recipients) {
  recipients.reserve(recipients.size() + list.size());
  for (const auto& text : list) recipients.push_back({recipientClass, text, "SMTP:" + text});
}

void SendMapiMessage(platform::MailClient& mail, std::span<const std::string> to, std::span<const std::string> cc,
                     std::span<const std::string> bcc, std::span<const std::string> attachments,
                     const std::string& subject, const std::string& body, platform::LateMailResult later) {
  platform::MailMessage message;
  message.subject = subject;
  message.noteText = body;
  AddMapiRecipients(platform::RecipientClass::To, to, message.recipients);
  AddMapiRecipients(platform::RecipientClass::Cc, cc, message.recipients);
  AddMapiRecipients(platform::RecipientClass::Bcc, bcc, message.recipients);
  for (const auto& path : attachments) message.files.push_back({path, -1});

  // Without MAPI, nothing is handed over, and the cancel result is raised below like any other
  // failure.
  const int result =
      mail.mapiAvailable() ? mail.sendMail(message, std::move(later)) : platform::mailresult::kUserAbort;
  if (result != platform::mailresult::kSuccess) throw MapiError(result, mapiErrorMessage(result));
}

}  // namespace tx::share
