#pragma once
// The file that keeps a game between runs, as the hosts keep it: read once
// before the session starts, then written and removed as the session says
// (Session::takeSave), after the event that changed the game and at exit.
// Each write goes to a new file beside it that is renamed over it (see
// replaceWholeFile), so the file holds the old game or the new one whole.
#include <optional>
#include <string>
#include <utility>

#include "play/session.h"

namespace tx::player {

class ProgressFile {
 public:
  // `path` as in SessionSetup::progressPath; empty: the game is kept nowhere.
  explicit ProgressFile(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // The text an earlier run left (for SessionSetup::savedGame); nullopt when
  // there is none.
  std::optional<std::string> read() const;
  // Does what the session says the file is to hold now. A note for the user
  // when a write fails, said once: the next writes would fail the same way.
  std::optional<std::string> keep(Session& session);

 private:
  std::string path_;
  bool failed_ = false;
};

}  // namespace tx::player
