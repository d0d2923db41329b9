#pragma once
// WAV sounds (RIFF "WAVE" with PCM or float samples), turned into signed
// 16-bit interleaved samples, the one form the sound output plays.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace tx::player {

struct Sound {
  int channels = 0;
  int rate = 0;
  std::vector<std::int16_t> samples;  // frames * channels
  size_t frames() const { return channels ? samples.size() / channels : 0; }
};

class SoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws SoundError for anything but a WAV file of 8, 16, 24 or 32-bit
// integer or 32-bit float samples, 1 to 8 channels.
Sound decodeWav(std::span<const std::uint8_t> bytes);

}  // namespace tx::player
