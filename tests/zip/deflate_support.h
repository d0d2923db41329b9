#pragma once
// Helpers of the zip tests: in-memory sources and sinks for the deflate
// engine, zlib's raw inflate as the independent decoder, and test data.
#include <zlib.h>

#include <cstdint>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "zip/deflate_engine.h"

namespace tx::testing {

using Bytes = std::vector<std::uint8_t>;

class MemorySource : public tx::zip::DeflateSource {
 public:
  explicit MemorySource(const Bytes& data, std::size_t chunk = 8192) : data_(data), chunk_(chunk) {}
  std::size_t read(std::span<std::uint8_t> buffer) override {
    const std::size_t n = std::min({buffer.size(), data_.size() - pos_, chunk_});
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer.begin());
    pos_ += n;
    return n;
  }

 private:
  const Bytes& data_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

class MemorySink : public tx::zip::DeflateSink {
 public:
  void write(std::span<const std::uint8_t> data) override {
    bytes.insert(bytes.end(), data.begin(), data.end());
    largestWrite = std::max(largestWrite, data.size());
    ++writes;
  }
  Bytes bytes;
  std::size_t largestWrite = 0;
  int writes = 0;
};

// zlib's raw inflate (no header) over one compressed stream, into a
// buffer one byte larger than the size expected.
class RawInflater {
 public:
  RawInflater(std::span<const std::uint8_t> compressed, std::size_t expectedSize) : out(expectedSize + 1) {
    if (inflateInit2(&zs, -15) != Z_OK) throw std::runtime_error("inflateInit2");
    zs.next_in = const_cast<Bytes::value_type*>(compressed.data());
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
  }
  ~RawInflater() { inflateEnd(&zs); }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  z_stream zs{};
  Bytes out;
};

// Decodes a raw stream; throws when it is not valid deflate data or does
// not end where the data ends.
inline Bytes inflateRaw(std::span<const std::uint8_t> compressed, std::size_t expectedSize) {
  RawInflater in(compressed, expectedSize);
  const int rc = inflate(&in.zs, Z_FINISH);
  if (rc != Z_STREAM_END) throw std::runtime_error("inflate failed: " + std::to_string(rc));
  if (in.zs.avail_in != 0) throw std::runtime_error("bytes after the end of the deflate stream");
  in.out.resize(in.out.size() - in.zs.avail_out);
  return std::move(in.out);
}

// The number of non-empty deflate blocks in a raw stream, counted by
// zlib's inflate stopping after each block (Z_BLOCK); throws when the
// stream is invalid.
inline int countBlocks(std::span<const std::uint8_t> compressed, std::size_t expectedSize) {
  RawInflater in(compressed, expectedSize);
  int blocks = 0, rc = Z_OK;
  uLong before = 0;
  while (rc == Z_OK) {
    rc = inflate(&in.zs, Z_BLOCK);
    // Bit 7 of data_type: stopped right after an end-of-block code.
    if ((rc == Z_OK || rc == Z_STREAM_END) && (in.zs.data_type & 128) && in.zs.total_out > before) {
      ++blocks;
      before = in.zs.total_out;
    }
  }
  if (rc != Z_STREAM_END) throw std::runtime_error("inflate failed: " + std::to_string(rc));
  return blocks;
}

// Where each block of a raw deflate stream ends, in bytes of its output.
inline std::vector<std::size_t> blockEnds(std::span<const std::uint8_t> compressed, std::size_t expectedSize) {
  RawInflater in(compressed, expectedSize);
  std::vector<std::size_t> ends;
  int rc = Z_OK;
  while (rc == Z_OK) {
    rc = inflate(&in.zs, Z_BLOCK);
    if ((rc == Z_OK || rc == Z_STREAM_END) && (in.zs.data_type & 128) &&
        in.zs.total_out > (ends.empty() ? 0 : ends.back()))
      ends.push_back(in.zs.total_out);
  }
  if (rc != Z_STREAM_END) throw std::runtime_error("inflate failed: " + std::to_string(rc));
  return ends;
}

// A source that throws after delivering `failAfter` bytes.
class FailingSource : public tx::zip::DeflateSource {
 public:
  FailingSource(const Bytes& data, std::size_t failAfter) : data_(data), failAfter_(failAfter) {}
  std::size_t read(std::span<std::uint8_t> buffer) override {
    if (pos_ >= failAfter_) throw std::runtime_error("read failed");
    const std::size_t n = std::min({buffer.size(), data_.size() - pos_, failAfter_ - pos_, std::size_t{8192}});
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer.begin());
    pos_ += n;
    return n;
  }

 private:
  const Bytes& data_;
  std::size_t failAfter_;
  std::size_t pos_ = 0;
};

// A sink that throws at its `failAt`-th write.
class FailingSink : public tx::zip::DeflateSink {
 public:
  explicit FailingSink(int failAt) : failAt_(failAt) {}
  void write(std::span<const std::uint8_t>) override {
    if (++writes_ == failAt_) throw std::runtime_error("write failed");
  }

 private:
  int failAt_;
  int writes_ = 0;
};

inline std::uint32_t zlibCrc(std::span<const std::uint8_t> data) {
  return static_cast<std::uint32_t>(::crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

inline Bytes randomBytes(std::size_t n, unsigned seed = 1) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<std::uint8_t>(gen());
  return b;
}

// Text that compresses like prose: words from a small vocabulary.
inline Bytes textBytes(std::size_t n, unsigned seed = 2) {
  static const char* words[] = {"the ", "puzzle ", "piece ", "of ", "a ", "picture ", "is ", "cut ", "into ",
                                "rows ", "and ", "columns ", "\r\n", "player ", "window ", "zip "};
  std::mt19937 gen(seed);
  Bytes b;
  while (b.size() < n) {
    const std::string w = words[gen() % 16];
    b.insert(b.end(), w.begin(), w.end());
  }
  b.resize(n);
  return b;
}

// Binary data with structure: little-endian integers, small random runs.
inline Bytes binaryBytes(std::size_t n, unsigned seed = 3) {
  std::mt19937 gen(seed);
  Bytes b;
  std::uint32_t v = 0;
  while (b.size() < n) {
    v += gen() % 64;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    if (gen() % 8 == 0) b.push_back(static_cast<std::uint8_t>(gen()));
  }
  b.resize(n);
  return b;
}

}  // namespace tx::testing
