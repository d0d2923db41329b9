#pragma once
// One member on several cores.
//
// A large member is cut into pieces of kPieceSize bytes. Each piece is
// compressed on its own by a worker thread, with the kPieceHistory bytes
// before it as history: its matches may reach back into them exactly as in
// one long stream, but it does not code them. A piece that others follow
// ends with an empty stored block, which brings the bit stream to a byte
// boundary; so the pieces' bytes simply follow each other and together
// make one standard deflate stream that any reader decodes.
//
//   input   |--- piece 0 ---|--- piece 1 ---|--- piece 2 ---|
//                       [hist]          [hist]
//   worker  [blocks..][sync] [blocks..][sync] [blocks..final]
//   output  piece 0 bytes, piece 1 bytes, piece 2 bytes, in order
//
// The calling thread does all reading and writing, in order: it reads the
// pieces through the member's source (which takes the CRC and reports
// progress), hands them to the workers and writes the finished pieces to
// the sink in input order, in portions no larger than the bit writer's
// buffer. At most kPiecesInFlight pieces are held at a time, so memory
// stays bounded whatever the member's size. The output depends only on
// the input and the level, never on the threads' timing.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "zip/deflate_block.h"
#include "zip/deflate_engine.h"

namespace tx::zip {

inline constexpr std::size_t kPieceSize = 128 * 1024;
inline constexpr std::size_t kPieceHistory = 32 * 1024;
// Smaller members go on one core: the pieces' extra block headers and
// the threads' hand-overs would cost more than they save.
inline constexpr std::uint64_t kPiecesFrom = 1024 * 1024;

using deflate::PieceEnd;

struct Piece {
  std::span<const std::uint8_t> bytes;  // history, then the piece's own bytes
  std::size_t historyBytes = 0;
  PieceEnd end = PieceEnd::piece;
};

// Delivers a span of memory.
class SpanSource : public DeflateSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t read(std::span<std::uint8_t> buffer) override {
    const std::size_t n = std::min(buffer.size(), bytes_.size());
    std::copy_n(bytes_.begin(), n, buffer.begin());
    bytes_ = bytes_.subspan(n);
    return n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

struct PieceResult {
  deflate::MemberOutcome outcome;  // the first piece's
  std::uint64_t bytesOut = 0;
};

class PiecePool {
 public:
  // Compresses one piece on worker `worker` (0 .. threads-1) into the sink.
  using Work = std::function<deflate::MemberOutcome(std::size_t worker, const Piece&, deflate::DeflateSink&)>;

  explicit PiecePool(unsigned threads);
  ~PiecePool();
  PiecePool(const PiecePool&) = delete;
  PiecePool& operator=(const PiecePool&) = delete;

  // Reads the whole source, compresses it piece by piece and writes the
  // joined stream to the sink. An exception of the source, the sink or a
  // piece's work ends it, after every piece in work has stopped.
  PieceResult compress(DeflateSource& source, deflate::DeflateSink& sink, const Work& work);

 private:
  struct Slot;
  void workerLoop(std::size_t worker);
  void submit(Slot& slot);
  void waitUntilDone(Slot& slot);
  void cancelAndWait();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Slot*> queue_;
  unsigned running_ = 0;
  bool stopping_ = false;
  const Work* work_ = nullptr;
  std::vector<std::thread> threads_;
};

}  // namespace tx::zip
