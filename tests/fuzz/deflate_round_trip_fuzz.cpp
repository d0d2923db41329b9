// The deflate engine on arbitrary data: whatever the bytes, the level and
// the way the source hands them over, zlib inflates the stream back to
// exactly those bytes, and a member marked stored is its bytes unchanged.
//
// Input layout: byte 0 picks the level (1-9); byte 1 picks how many bytes
// the source delivers per read (low nibble) and how often the rest is
// repeated (high nibble), so that a short input still makes the window
// slide, the blocks fill and long matches run to their limit; the repeats
// differ a little from each other, so that matches also end early.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "zip/deflate_engine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tx::fuzz::check;

class ChunkedSource : public tx::zip::DeflateSource {
 public:
  ChunkedSource(const Bytes& data, std::size_t chunk) : data_(data), chunk_(chunk) {}
  std::size_t read(std::span<std::uint8_t> buffer) override {
    const std::size_t n = std::min({buffer.size(), chunk_, data_.size() - position_});
    std::copy_n(data_.data() + position_, n, buffer.data());
    position_ += n;
    return n;
  }

 private:
  const Bytes& data_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

class VectorSink : public tx::zip::DeflateSink {
 public:
  void write(std::span<const std::uint8_t> data) override { bytes.insert(bytes.end(), data.begin(), data.end()); }
  Bytes bytes;
};

Bytes inflateRaw(const Bytes& compressed, std::size_t expected) {
  Bytes out(expected + 1);
  z_stream zs{};
  check(inflateInit2(&zs, -15) == Z_OK, "inflateInit2");
  zs.next_in = const_cast<Bytef*>(compressed.data());
  zs.avail_in = static_cast<uInt>(compressed.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  check(rc == Z_STREAM_END, "the stream is one complete deflate stream");
  return out;
}

// The payload, repeated `copies` times; copy k has its byte at k - 1 (mod
// the payload's length) raised by k.
Bytes expand(std::span<const std::uint8_t> payload, unsigned copies) {
  Bytes data(payload.begin(), payload.end());
  for (unsigned k = 1; k < copies && !payload.empty(); ++k) {
    const std::size_t start = data.size();
    data.insert(data.end(), payload.begin(), payload.end());
    data[start + (k - 1) % payload.size()] += static_cast<std::uint8_t>(k);
  }
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  if (size < 2) return 0;
  const int level = 1 + input[0] % 9;
  const std::size_t chunk = std::size_t{1} << (input[1] & 0x0F);  // 1 byte .. 32 KiB per read
  const std::span<const std::uint8_t> payload(input + 2, size - 2);
  // 1 + n * n copies for a high nibble n (up to 226), at most 256 KiB in
  // all: enough for several window slides and full symbol buffers.
  const unsigned wanted = 1 + (input[1] >> 4) * (input[1] >> 4);
  const unsigned room = payload.empty() ? 1 : static_cast<unsigned>((256u << 10) / payload.size());
  const unsigned copies = std::max(1u, std::min(wanted, room));
  const Bytes data = expand(payload, copies);

  static tx::zip::DeflateEngine engine(1);  // reused, as for the members of one archive
  tx::zip::TZipHeaderInfo header;
  header.InternalAttributes = tx::zip::kAttributesUndecided;
  header.CompressionMethod = tx::zip::kMethodDeflated;
  ChunkedSource source(data, chunk);
  VectorSink sink;
  const std::uint64_t reported = engine.compress(level, header, source, sink);
  check(reported == sink.bytes.size(), "the engine reports the bytes it sent");
  if (header.CompressionMethod == tx::zip::kMethodStored) {
    check(sink.bytes == data, "a member stored whole is its bytes");
  } else {
    check(header.CompressionMethod == tx::zip::kMethodDeflated, "the method is deflate or stored");
    check(inflateRaw(sink.bytes, data.size()) == data, "zlib inflates the stream back to the input");
  }
  check(header.InternalAttributes != tx::zip::kAttributesUndecided, "the text kind is decided");
  return 0;
}
