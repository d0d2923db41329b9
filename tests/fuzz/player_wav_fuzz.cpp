// The player's WAV reader on arbitrary bytes: whole frames of 1 to 8
// channels at a positive rate, or SoundError.
#include <cstdint>

#include "fuzz_support.h"
#include "puzzle/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const tx::player::Sound sound = tx::player::decodeWav({data, size});
    tx::fuzz::check(sound.channels >= 1 && sound.channels <= 8, "channels out of range");
    tx::fuzz::check(sound.rate > 0, "a sound without a rate was accepted");
    tx::fuzz::check(sound.samples.size() % static_cast<std::size_t>(sound.channels) == 0, "a partial frame");
  } catch (const tx::player::SoundError&) {
  }
  return 0;
}
