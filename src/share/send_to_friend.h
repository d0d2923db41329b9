#pragma once
// Send To A Friend: starts the user's e-mail program with a prepared
// message about the puzzle of the last build. The user picks the recipients
// and sends it there; this program never sends mail itself.
#include <string>

#include "platform/platform.h"

namespace tx::share {

inline constexpr const char* kFriendSubject = "Zedurad Ozuruv";

// Composes the message for the Build For choice as it stands now (`webPage`
// when "Web Page" is selected) and hands it over: with `path` attached
// through the mail program when the puzzle includes a Windows program and
// the default mail program is an Outlook product, through a "mailto:"
// address otherwise. Hand-over failures are raised (MapiError).
void sendtofriend(platform::Platform& platform, bool webPage, const std::string& path);

}  // namespace tx::share
