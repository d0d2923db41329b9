#pragma once
// What the stub does, the same on every system: read the block and the
// archive from its own file, ask first unless the block says to extract at
// once, unpack into the block's folder or a private new one, run the
// unpacked program the block names, wait for it, and remove the private
// folder again. Each system's face supplies the user's side.
#include <optional>
#include <string>
#include <vector>

#include "extract.h"

namespace tx::sfxstub {

// The person running the self-extractor: asked yes/no questions, told the
// block's texts before the first question.
class StubUser : public Prompter {
 public:
  virtual void inform(const SfxConfig& config) = 0;
};

inline constexpr int kStubFailed = 1;

// Returns the program's exit status (0 when the block names none), or
// nothing when the user declined to extract.
// Throws SfxError (or another std::exception) on every failure; a private
// folder made for this run is removed before the error leaves.
std::optional<int> selfExtract(const std::string& ownPath, const std::vector<std::string>& extraArgs, StubUser& user);

}  // namespace tx::sfxstub
