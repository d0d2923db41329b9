#pragma once
// Send To A Friend: starts the user's e-mail program with a prepared
// message about the puzzle of the last build. The user picks the recipients
// and sends it there; this program never sends mail itself.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tx::share {

inline constexpr const char* kFriendSubject = "Zedurad Ozuruv";

// Composes the message for the Build For choice as it stands now (`webPage`
// when "Web Page" is selected) and hands it over: with `path` attached
// through the mail program when the puzzle includes a Windows program and
// the default mail program is an Outlook product, through a "mailto:"
// address otherwise. Hand-over failures are raised (MapiError, MailOpenError).
void sendtofriend(platform::Platform& platform, bool webPage, const std::string& path);

inline constexpr const char* kSendFailureCaption = "Send To A Friend";

// The text of the box that a failed hand-over shows: what failed, then what
// the user can do by hand: the full path of the puzzle program to attach
// (Windows, Both) and the files of the page to publish (Web Page, Both).
struct LeftByHand {
  bool windowsPuzzle = false;  // Build For is "Windows" or "Both"
  bool webPage = false;        // Build For is "Web Page" or "Both"
  std::string exefile;
  std::string htmlfile;
  std::string pictureName;     // the picture's file name, copied beside the page
  std::vector<std::string> besidePage;  // more files published with the page, e.g. "puzzle.js"
};
std::string sendFailureText(const std::string& error, const LeftByHand& left);

}  // namespace tx::share
