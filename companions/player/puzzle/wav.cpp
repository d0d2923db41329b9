/*
 * Parses a RIFF WAVE byte buffer into a Sound of signed 16-bit interleaved samples. decodeWav
 * walks the chunks after the 12-byte header, reads each "fmt " chunk it meets and stops at the
 * first "data" chunk, then checks the sample format, channel count and rate. Each sample is then
 * converted by sampleAt. The little-endian readers u16 and u32 serve both the headers and the
 * samples.
 */
#include "puzzle/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace tx::player {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Little-endian: the bytes 0x34 0x12 read as 0x1234.
std::uint32_t u16(const std::uint8_t* p) { return p[0] | p[1] << 8; }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | u16(p + 2) << 16; }

std::int16_t sampleAt(const std::uint8_t* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    std::uint32_t raw = u32(p);
    std::memcpy(&f, &raw, 4);
    if (!std::isfinite(f)) return 0;
    // Clamped to [-1, 1] and scaled by 32767, so 0.5 becomes 16384 after rounding; NaN and
    // infinity give silence.
    return static_cast<std::int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
  }
  switch (bits) {
    // 8-bit samples are unsigned around 128: 0 gives -32768, 128 gives 0, 255 gives 32512.
    case 8: return static_cast<std::int16_t>((p[0] - 128) * 256);
    case 16: return static_cast<std::int16_t>(u16(p));
    // 24- and 32-bit samples keep their two most significant bytes, the top 16 bits of the value.
    case 24: return static_cast<std::int16_t>(u16(p + 1));
    default: return static_cast<std::int16_t>(u16(p + 2));
  }
}

}  // namespace

Sound decodeWav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw SoundError("the sound is not a WAV file");
  std::uint16_t format = 0;
  int channels = 0, rate = 0, bits = 0, blockAlign = 0;
  std::span<const std::uint8_t> data;
  bool haveFormat = false, haveData = false;
  // The walk ends at the buffer's end or once a data chunk is found, so chunks after the data are
  // never read.
  for (size_t at = 12; at + 8 <= bytes.size() && !haveData;) {
    const std::uint8_t* chunk = bytes.data() + at;
    size_t size = u32(chunk + 4);
    // A chunk whose stated size runs past the buffer is cut to the bytes that are there.
    size_t available = std::min(size, bytes.size() - at - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
      format = static_cast<std::uint16_t>(u16(chunk + 8));
      channels = static_cast<int>(u16(chunk + 10));
      rate = static_cast<int>(u32(chunk + 12));
      blockAlign = static_cast<int>(u16(chunk + 20));
      bits = static_cast<int>(u16(chunk + 22));
      // For the extensible format, the first two bytes of the sub-format, 24 bytes into the chunk
      // body, replace the format code when the body is at least 40 bytes long.
      if (format == kFormatExtensible && available >= 40) format = static_cast<std::uint16_t>(u16(chunk + 32));
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = bytes.subspan(at + 8, available);  // a cut-short file plays what it has
      haveData = true;
    }
    // Chunk bodies are padded to an even length, so an odd size skips one more byte.
    at += 8 + size + (size % 2);
  }
  if (!haveFormat || !haveData) throw SoundError("the WAV file has no format or no sound data");
  const bool isFloat = format == kFormatFloat && bits == 32;
  const bool isPcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!isFloat && !isPcm) throw SoundError("the WAV file's sample format " + std::to_string(format) + "/" +
                                           std::to_string(bits) + " bits is not supported");
  if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
    throw SoundError("the WAV file's " + std::to_string(channels) + " channels at " + std::to_string(rate) +
                     " Hz are not supported");
  const int sampleBytes = bits / 8;
  // A block alignment smaller than one frame of samples is raised to it: 2 channels of 16 bits
  // with an alignment of 0 give 4.
  if (blockAlign < sampleBytes * channels) blockAlign = sampleBytes * channels;

  Sound sound;
  sound.channels = channels;
  sound.rate = rate;
  // Bytes after the last whole frame are dropped.
  const size_t frames = data.size() / static_cast<size_t>(blockAlign);
  sound.samples.reserve(frames * channels);
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      sound.samples.push_back(sampleAt(data.data() + f * blockAlign + c * sampleBytes, bits, isFloat));
  return sound;
}

}  // namespace tx::player
