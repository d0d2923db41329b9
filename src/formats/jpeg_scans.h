#pragma once
// The scans of a JPEG, counted from its markers without decoding anything.
// Every scan makes a decoder pass over all the picture's blocks again, so a
// file of a few hundred kilobytes that repeats one small scan thousands of
// times keeps any decoder busy for minutes (a progressive picture takes in
// all its scans before it shows a row). A baseline photograph has one scan,
// a progressive one ten from the usual encoders and at most a few dozen from
// any; the makers refuse a picture of more than kMaxJpegScans and every
// decoder stops there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tx::formats {

inline constexpr int kMaxJpegScans = 100;

inline constexpr bool jpegScansPlayable(std::int64_t scans) { return scans <= kMaxJpegScans; }

// Fed the file's bytes in pieces of any size, in order; counts the
// start-of-scan markers up to the end-of-image marker. Entropy-coded data
// holds no marker (a 0xFF byte in it is followed by 0 or is a restart
// marker), and the segments between scans are skipped by their lengths, so
// a thumbnail inside an APPn segment does not count.
class JpegScanCounter {
 public:
  void feed(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && state_ != State::Ended) {
      switch (state_) {
        case State::Data: {
          const void* mark = std::memchr(bytes.data() + at, 0xFF, bytes.size() - at);
          if (!mark) return;
          at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - bytes.data()) + 1;
          state_ = State::AfterFF;
          break;
        }
        case State::AfterFF: marker(bytes[at++]); break;
        case State::LengthHigh:
          remaining_ = std::size_t{bytes[at++]} << 8;
          state_ = State::LengthLow;
          break;
        case State::LengthLow:
          remaining_ |= bytes[at++];
          // The length counts its own two bytes; a shorter one is damage,
          // read as no segment at all.
          remaining_ = remaining_ >= 2 ? remaining_ - 2 : 0;
          state_ = remaining_ ? State::Segment : State::Data;
          break;
        case State::Segment: {
          const std::size_t step = remaining_ < bytes.size() - at ? remaining_ : bytes.size() - at;
          at += step;
          remaining_ -= step;
          if (remaining_ == 0) state_ = State::Data;
          break;
        }
        case State::Ended: break;
      }
    }
  }

  std::int64_t scans() const { return scans_; }
  // The end-of-image marker was seen: nothing after it is read by a decoder.
  bool ended() const { return state_ == State::Ended; }

 private:
  enum class State { Data, AfterFF, LengthHigh, LengthLow, Segment, Ended };

  void marker(std::uint8_t code) {
    if (code == 0xFF) return;  // fill before a marker
    // Stuffed zero, restart markers, TEM and SOI carry no length.
    if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {
      state_ = State::Data;
      return;
    }
    if (code == 0xD9) {
      state_ = State::Ended;
      return;
    }
    if (code == 0xDA) ++scans_;
    state_ = State::LengthHigh;
  }

  State state_ = State::Data;
  std::size_t remaining_ = 0;
  std::int64_t scans_ = 0;
};

// The scans of a JPEG held whole in memory.
inline std::int64_t countJpegScans(std::span<const std::uint8_t> bytes) {
  JpegScanCounter counter;
  counter.feed(bytes);
  return counter.scans();
}

}  // namespace tx::formats
