#include "share/send_to_friend.h"

#include <vector>

#include "platform/paths.h"
#include "share/mailto.h"

namespace tx::share {

namespace {

// Between paragraphs of the body. The "mailto:" address percent-encodes
// it, with the rest of the body, as "%0D%0A%0D%0A".
constexpr const char* kSeparator = "\r\n\r\n";

std::string instructionRows() {
  return std::string("Instructions:") + kSeparator +
         "1. Select or fill in E-mail addresses of the people that you want to tell about this puzzle." + kSeparator +
         "2. Erase these instructions, and write a note about the puzzle." + kSeparator;
}

constexpr const char* kLinkRow =
    "3. Include a link to your web page. Just write the URL (web page address) in your note. "
    "Or, make a Windows-based version of this puzzle, which can be attached to E-mail.";
constexpr const char* kAttachedRow = "Note: The puzzle is already attached to this E-mail message.";

constexpr const char* kPaperclipRow = "(In most E-Mail programs, you can click a paperclip icon to attach files.)";

std::string attachByHandRow(const std::string& number, const std::string& path) {
  return number + " Attach " + path + " to this message." + kSeparator + kPaperclipRow;
}

// The rows of a message that carries the one-file page.
std::string programElsewhereRow(const std::string& path) {
  return "Note: Mail services refuse programs, so " + paths::fileNamePart(path) +
         " is not part of this message. Hand it over another way, for example on a USB stick or in a shared "
         "folder.";
}
constexpr const char* kWebPageAttachedRow =
    "Note: The puzzle is attached to this E-mail message as a web page that opens in any browser, on a computer or "
    "a phone.";
constexpr const char* kWebPageToAttachRow =
    "Note: The puzzle travels as that one web page, which opens in any browser, on a computer or a phone.";
// Phone mail apps show an attached page without running it.
constexpr const char* kOnAPhoneRow = "On a phone: save the attached page, then open it in the web browser.";

}  // namespace

std::string friendBody(bool webPage, bool attached, const std::string& path, const std::string& mailpagefile) {
  std::string body = instructionRows();
  if (mailpagefile.empty()) {
    if (webPage) return body + kLinkRow;
    return body + (attached ? std::string(kAttachedRow) : attachByHandRow("4.", path));
  }
  if (!attached) body += attachByHandRow("3.", mailpagefile) + kSeparator;
  if (!webPage) body += programElsewhereRow(path) + kSeparator;
  return body + (attached ? kWebPageAttachedRow : kWebPageToAttachRow) + kSeparator + kOnAPhoneRow;
}

void sendtofriend(platform::Platform& platform, bool webPage, const std::string& path,
                  const std::string& mailpagefile, SendFailedLater failedLater) {
  const auto notOpened = [failedLater] {
    if (failedLater) failedLater(MailOpenError().what());
  };
  const auto mailFailed = [failedLater](int result) {
    // Worded on the mail service's thread, where its last error is.
    if (failedLater) failedLater(mapiErrorMessage(result));
  };
  // The lists live for this one sending. Recipients stay empty: the user
  // chooses them in the mail program.
  const std::vector<std::string> to, cc, bcc;
  const bool carriesPage = !mailpagefile.empty();
  // A web page puzzle without the one-file page has nothing to attach.
  if (webPage && !carriesPage) {
    MailToShell(platform.shell, kFriendSubject, friendBody(webPage, false, path, mailpagefile), notOpened);
    return;
  }
  const std::vector<std::string> attachments{carriesPage ? mailpagefile : path};
  auto& mail = mailClientOf(platform);
  if (mail.takesAttachments()) {
    SendMapiMessage(mail, to, cc, bcc, attachments, kFriendSubject, friendBody(webPage, true, path, mailpagefile),
                    mailFailed);
    return;
  }
  MailToShell(platform.shell, kFriendSubject, friendBody(webPage, false, path, mailpagefile), notOpened);
}

std::string sendFailureText(const std::string& error, const LeftByHand& left) {
  std::string text = error;
  // The one-file page is what mail carries, whatever else the build made.
  if (!left.mailpagefile.empty())
    text += "\r\n\r\nAttach the puzzle to your message by hand:\r\n" + left.mailpagefile;
  else if (left.windowsPuzzle) text += "\r\n\r\nAttach the puzzle to your message by hand:\r\n" + left.exefile;
  if (left.webPage) {
    // The page and what was copied beside it for it.
    const std::string folder = paths::folderPart(left.htmlfile);
    text += "\r\n\r\nPublish the files of the web page puzzle:\r\n" + left.htmlfile;
    if (!left.pictureName.empty()) text += "\r\n" + folder + left.pictureName;
    text += "\r\n" + folder + "puzzle.class";
    for (const std::string& name : left.besidePage) text += "\r\n" + folder + name;
  }
  return text;
}

}  // namespace tx::share
