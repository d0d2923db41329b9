#pragma once
// Send To A Friend: starts the user's e-mail program with a prepared
// message about the puzzle of the last build. The user picks the recipients
// and sends it there; this program never sends mail itself.
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tx::share {

inline constexpr const char* kFriendSubject = "Tessellix Puzzle";

// Composes the message for the Build For choice as it stands now (`webPage`
// when "Web Page" is selected) and hands it over: with `path` attached
// through the mail program when the puzzle includes a Windows program and
// the default mail program takes attachments, through a "mailto:" address
// otherwise. Hand-over failures are raised (MapiError, MailOpenError).
//
// When the last build wrote the one-file page for e-mail (`mailpagefile`),
// that page is what the message carries, for every Build For choice: mail
// services refuse programs, so `path` is named as a file to hand over
// another way and is never attached.
//
// The mail program runs on its own once handed the message. A failure
// known only after the hand-over reaches `failedLater` with its text, on
// another thread than the caller's.
using SendFailedLater = std::function<void(const std::string& error)>;
void sendtofriend(platform::Platform& platform, bool webPage, const std::string& path,
                  const std::string& mailpagefile = {}, SendFailedLater failedLater = {});

// The body of the message, for tests and for both routes: `attached` when
// the mail program is handed the file, else the rows of a "mailto:" address.
std::string friendBody(bool webPage, bool attached, const std::string& path, const std::string& mailpagefile);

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
  std::string mailpagefile;  // the one-file page, when the last build wrote it: the file to attach
};
std::string sendFailureText(const std::string& error, const LeftByHand& left);

}  // namespace tx::share
