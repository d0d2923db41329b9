#pragma once
// Send To A Friend: starts the user's e-mail program with a prepared
// message about the puzzle of the last build. The user picks the recipients
// and sends it there; this program never sends mail itself.
#include <string>

namespace tx::app {
class Tpfmain;
}

namespace tx::share {

inline constexpr const char* kFriendSubject = "Zedurad Ozuruv";

// Composes the message for the Build For choice as it stands now and hands
// it over: with `path` attached through the mail program when the puzzle
// includes a Windows program and the default mail program is an Outlook
// product, through a "mailto:" address otherwise. Hand-over failures are
// raised (MapiError, MailOpenError).
void sendtofriend(app::Tpfmain& window, const std::string& path);

inline constexpr const char* kSendFailureCaption = "Send To A Friend";

// The text of the box that a failed hand-over shows: what failed, then what
// the user can do by hand: the full path of the puzzle program to attach
// (Windows, Both) and the files of the page to publish (Web Page, Both).
std::string sendFailureText(const app::Tpfmain& window, const std::string& error);

}  // namespace tx::share
