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

std::string attachByHandRow(const std::string& path) {
  return "4. Attach " + path + " to this message." + kSeparator +
         "(In most E-Mail programs, you can click a paperclip icon to attach files.)";
}

}  // namespace

void sendtofriend(platform::Platform& platform, bool webPage, const std::string& path) {
  // The lists live for this one sending. Recipients stay empty: the user
  // chooses them in the mail program.
  const std::vector<std::string> to, cc, bcc;
  std::vector<std::string> attachments;
  if (!webPage) attachments.push_back(path);

  const std::string body = instructionRows();
  if (webPage) {
    MailToShell(platform.shell, kFriendSubject, body + kLinkRow);
    return;
  }
  auto& mail = mailClientOf(platform);
  if (DefaultMailIsOutlook(mail)) {
    SendMapiMessage(mail, to, cc, bcc, attachments, kFriendSubject, body + kAttachedRow);
    return;
  }
  MailToShell(platform.shell, kFriendSubject, body + attachByHandRow(path));
}

std::string sendFailureText(const std::string& error, const LeftByHand& left) {
  std::string text = error;
  if (left.windowsPuzzle) text += "\r\n\r\nAttach the puzzle to your message by hand:\r\n" + left.exefile;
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
