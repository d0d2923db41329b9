/*
 * Carries out the session's save requests on the progress file, reporting a failed write only once
 * per run of failures.
 */
#include "play/progress_file.h"

#include "puzzle/progress.h"

namespace tx::player {

std::optional<std::string> ProgressFile::read() const {
  if (path_.empty()) return std::nullopt;
  return readProgressFile(path_);
}

std::optional<std::string> ProgressFile::keep(Session& session) {
  const std::optional<SaveRequest> save = session.takeSave();
  if (!save || path_.empty()) return std::nullopt;
  if (save->remove) {
    removeProgressFile(path_);
    return std::nullopt;
  }
  std::string why;
  const bool written = writeProgressFile(path_, save->text, why);
  const bool saidBefore = failed_;
  // A successful write clears failed_, so a failure that comes after a success is reported again.
  failed_ = !written;
  if (written || saidBefore) return std::nullopt;
  return "the game cannot be kept: " + why;
}

}  // namespace tx::player
