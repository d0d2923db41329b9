#pragma once
// The bit writer of the deflate engine: bits go into a 64-bit accumulator
// from bit 0 up; after each code the whole accumulator is stored into a
// 1024-byte output buffer and the cursor moves on by the whole bytes it
// held, so at most 7 bits wait between codes and no branch asks whether a
// word is full. A full buffer goes to the sink: the archive receives coded
// output in blocks of at most 1024 bytes.
#include <cstdint>
#include <cstring>
#include <span>

namespace tx::zip::deflate {

// Where compressed bytes go (the writer's data-write routine).
class DeflateSink {
 public:
  virtual ~DeflateSink() = default;
  virtual void write(std::span<const std::uint8_t> data) = 0;
};

class BitWriter {
 public:
  static constexpr std::size_t kOutputSize = 1024;

  void start(DeflateSink& sink) {
    sink_ = &sink;
    bits_ = 0;
    count_ = 0;
    used_ = 0;
    bytesOut_ = 0;
  }

  // Appends the `length` low bits of `value` (at most kMaxPut bits; the
  // value has no bits above them).
  void put(std::uint64_t value, unsigned length) {
    add(value, length);
    storeWholeBytes();
  }

  // add, then storeWholeBytes: the coder's inner loop adds a code and its
  // extra bits, or two such, before one store. The bits added between two
  // stores total at most kMaxPut.
  static constexpr unsigned kMaxPut = 56;
  void add(std::uint64_t value, unsigned length) {
    bits_ |= value << count_;
    count_ += length;
  }
  void storeWholeBytes() {
    std::memcpy(buffer_ + used_, &bits_, 8);
    used_ += count_ >> 3;
    bits_ >>= count_ & ~7u;
    count_ &= 7;
    keepRoom();
  }

  // The writer's accumulator, bit count and buffer position held in locals
  // for a loop that adds many codes. Stored through the byte buffer, every
  // code could overwrite the writer's own fields as far as the compiler can
  // tell, so it would reload and store them around each code; a Run keeps
  // them in registers and hands them back when it ends. It never hands the
  // buffer to the sink: its user first makes room (reserve) for what it
  // will store.
  class Run {
   public:
    explicit Run(BitWriter& w) : w_(w), bits_(w.bits_), count_(w.count_), used_(w.used_) {}
    ~Run() {
      w_.bits_ = bits_;
      w_.count_ = count_;
      w_.used_ = used_;
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    void add(std::uint64_t value, unsigned length) {
      bits_ |= value << count_;
      count_ += length;
    }
    void storeWholeBytes() {
      std::memcpy(w_.buffer_ + used_, &bits_, 8);
      used_ += count_ >> 3;
      bits_ >>= count_ & ~7u;
      count_ &= 7;
    }

   private:
    BitWriter& w_;
    std::uint64_t bits_;
    unsigned count_;
    std::size_t used_;
  };

  // Hands the buffer to the sink unless `bytes` more fit in it; then
  // returns how many bytes a Run may add before the sink must have it.
  std::size_t reserve(std::size_t bytes) {
    if (used_ + bytes + kLargestStore > kOutputSize) flush();
    return kOutputSize - kLargestStore - used_;
  }

  // Pads the pending bits with zeros to a byte boundary and moves them to
  // the buffer.
  void alignToByte() {
    storeWholeBytes();
    if (count_ > 0) buffer_[used_++] = static_cast<std::uint8_t>(bits_);
    bits_ = 0;
    count_ = 0;
    keepRoom();
  }

  // Hands the buffered bytes to the sink (whole bytes only; call
  // alignToByte first when the stream ends).
  void flush() {
    if (used_ == 0) return;
    bytesOut_ += used_;
    const std::size_t n = used_;
    used_ = 0;
    sink_->write(std::span(buffer_, n));
  }

  // Raw bytes after the buffer (stored data): the buffer is written out
  // first, then the bytes go to the sink in one piece.
  void writeRaw(std::span<const std::uint8_t> data) {
    flush();
    bytesOut_ += data.size();
    if (!data.empty()) sink_->write(data);
  }

  std::uint64_t bytesOut() const { return bytesOut_; }
  bool nothingOutput() const { return bytesOut_ == 0 && used_ == 0 && count_ == 0; }

 private:
  // Between calls the buffer always has room for the largest single store
  // (the 8-byte accumulator), so a store never runs past its end; a buffer
  // with less room goes to the sink.
  static constexpr std::size_t kLargestStore = 8;
  void keepRoom() {
    if (used_ > kOutputSize - kLargestStore) flush();
  }

  DeflateSink* sink_ = nullptr;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
  std::size_t used_ = 0;
  std::uint64_t bytesOut_ = 0;
  std::uint8_t buffer_[kOutputSize];
};

}  // namespace tx::zip::deflate
