#include "platform/mail.h"

#include <unistd.h>

#include "platform/process.h"

namespace tx::platform {

namespace {

constexpr std::string_view kSmtpPrefix = "SMTP:";

// xdg-email wants bare addresses.
std::string bareAddress(const MailRecipient& recipient) {
  const std::string_view address = recipient.address;
  if (address.substr(0, kSmtpPrefix.size()) == kSmtpPrefix) return std::string(address.substr(kSmtpPrefix.size()));
  return std::string(address);
}

}  // namespace

int resultOfXdgEmailExit(int exitCode) {
  switch (exitCode) {
    case 1: return mailresult::kFailure;                 // a command line it did not take: nothing started
    case 2: return mailresult::kAttachmentNotFound;      // a file named on the command line does not exist
    case 3: return mailresult::kFailure;                 // no mail program it could start
    case 5: return mailresult::kAttachmentOpenFailure;   // a file named there could not be read
    // 0, and 4 or anything else: the mail program ran (and may have ended
    // badly after showing the message, which the user saw).
    default: return mailresult::kSuccess;
  }
}

namespace {

std::string withoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> xdgEmailArguments(const std::string& program, const MailMessage& message) {
  std::vector<std::string> argv{program, "--subject", message.subject, "--body", message.noteText};
  for (const auto& file : message.files) {
    argv.push_back("--attach");
    argv.push_back(file.pathName);
  }
  for (const auto& recipient : message.recipients) {
    if (recipient.recipientClass == RecipientClass::Cc) argv.insert(argv.end(), {"--cc", bareAddress(recipient)});
    if (recipient.recipientClass == RecipientClass::Bcc) argv.insert(argv.end(), {"--bcc", bareAddress(recipient)});
  }
  for (const auto& recipient : message.recipients)
    if (recipient.recipientClass == RecipientClass::To) argv.push_back(bareAddress(recipient));
  return argv;
}

std::string LinuxMailClient::defaultMailHandler() {
  const auto result = runAndCapture({"xdg-mime", "query", "default", "x-scheme-handler/mailto"});
  return result.exitCode == 0 ? withoutLineEnd(result.output) : std::string();
}

std::optional<std::string> LinuxMailClient::xdgEmail() {
  if (!xdgEmail_) xdgEmail_ = findOnPath("xdg-email");
  return *xdgEmail_;
}

bool LinuxMailClient::mapiAvailable() { return xdgEmail().has_value(); }

bool LinuxMailClient::takesAttachments() { return !defaultMailHandler().empty() && mapiAvailable(); }

int LinuxMailClient::sendMail(const MailMessage& message, LateMailResult later) {
  const auto program = xdgEmail();
  if (!program) return mailresult::kUserAbort;
  // Checked here as well, so that a missing attachment is told apart from
  // any other failure whatever the mail program would make of it.
  for (const auto& file : message.files)
    if (::access(file.pathName.c_str(), F_OK) != 0) return mailresult::kAttachmentNotFound;
  // xdg-email stays in the foreground while a mail program that it had to
  // start runs, so it is watched, never waited for.
  const bool started = spawnWatched(xdgEmailArguments(*program, message), [later = std::move(later)](int exitCode) {
    const int result = resultOfXdgEmailExit(exitCode);
    if (later && result != mailresult::kSuccess) later(result);
  });
  return started ? mailresult::kSuccess : mailresult::kFailure;
}

MailClient& systemMailClient() {
  static LinuxMailClient client;
  return client;
}

}  // namespace tx::platform
