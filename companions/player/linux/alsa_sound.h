#pragma once
// Plays a sound once or over and over on the default ALSA device, from a
// thread of its own. The ALSA library is loaded when a sound is played, so
// the player starts, and plays silently, where there is no ALSA or no device.
#include <memory>
#include <string>

#include "puzzle/wav.h"

namespace tx::player {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
};

// Starts playing; null (and `why` filled in) when there is no way to play.
std::unique_ptr<SoundOutput> startSound(Sound sound, bool loop, std::string& why);

}  // namespace tx::player
