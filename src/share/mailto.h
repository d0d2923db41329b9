#pragma once
// The e-mail hand-off: a "mailto:" address opened by the shell, which
// carries a subject and a body, or a Simple MAPI style message handed to the
// mail program with its attachments. Failures of the MAPI route are raised
// as MapiError; the caller decides what to show.
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mail.h"
#include "platform/platform.h"
#include "platform/shell.h"

namespace tx::share {

// A MAPI result other than success, with the text that explains it.
class MapiError : public std::runtime_error {
 public:
  MapiError(int result, const std::string& message) : std::runtime_error(message), result_(result) {}
  int result() const { return result_; }

 private:
  int result_;
};

// The "mailto:" address was handed to the desktop, and nothing took it.
class MailOpenError : public std::runtime_error {
 public:
  MailOpenError()
      : std::runtime_error("The E-mail program could not be started: no program on this computer opens \"mailto:\" "
                           "addresses.") {}
};

// The explanation of a MAPI result; for results without one of their own,
// the operating system's text for its last error.
std::string mapiErrorMessage(int result);

// The mail service of the platform, or the system's own when none was given.
platform::MailClient& mailClientOf(platform::Platform& platform);

// True when the name of the desktop's default mail program contains
// "outlook" in any letter case.
bool DefaultMailIsOutlook(platform::MailClient& mail);

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~),
// as a header value of a "mailto:" address needs.
std::string percentEncode(std::string_view text);

// "mailto:?subject=<subject>&body=<body>", both percent-encoded.
std::string mailtoAddress(std::string_view subject, std::string_view body);

// Hands the address to the shell; throws MailOpenError when that could not
// start. When it turns out later that no program took it, `notOpened` runs
// (on a thread of the shell's).
void MailToShell(platform::Shell& shell, std::string_view subject, std::string_view body,
                 platform::NotOpened notOpened = {});

// Appends one recipient of the class for each text: the text as name and
// "SMTP:" + text as address.
void AddMapiRecipients(platform::RecipientClass recipientClass, std::span<const std::string> list,
                       std::vector<platform::MailRecipient>& recipients);

// Fills the message (To, then Cc, then Bcc recipients; the attachments in
// order) and hands it to the mail program, which shows it for the user to
// finish. Throws MapiError for every result but success known at once;
// without a MAPI service the result is that of a cancelled send. A result
// known only later reaches `later` (on a thread of the mail service's).
void SendMapiMessage(platform::MailClient& mail, std::span<const std::string> to, std::span<const std::string> cc,
                     std::span<const std::string> bcc, std::span<const std::string> attachments,
                     const std::string& subject, const std::string& body, platform::LateMailResult later = {});

}  // namespace tx::share
