#include "linux/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace tx::player {

bool openInBrowser(const std::string& address, std::string& why) {
  const char* configured = std::getenv("TX_PLAYER_OPENER");
  std::string opener = configured && *configured ? configured : "xdg-open";
  std::vector<char*> argv = {opener.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  int error = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    why = "cannot start " + opener + ": " + std::strerror(error);
    return false;
  }
  // The opener usually hands over to the browser and ends at once; reap it
  // without holding up the game.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace tx::player
