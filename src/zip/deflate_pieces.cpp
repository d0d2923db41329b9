#include "zip/deflate_pieces.h"

#include <algorithm>
#include <cstring>

namespace tx::zip {
namespace {

// Pieces read but not yet written: enough to keep every worker busy while
// the calling thread writes one piece and reads the next.
constexpr std::size_t kPiecesInFlight = 4;

class VectorSink : public deflate::DeflateSink {
 public:
  explicit VectorSink(std::vector<std::uint8_t>& out) : out_(out) {}
  void write(std::span<const std::uint8_t> data) override { out_.insert(out_.end(), data.begin(), data.end()); }

 private:
  std::vector<std::uint8_t>& out_;
};

// Reads until `buffer` is full or the source ends.
std::size_t readFully(DeflateSource& source, std::span<std::uint8_t> buffer) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const std::size_t n = source.read(buffer.subspan(got));
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

struct PiecePool::Slot {
  std::vector<std::uint8_t> input;   // history, then the piece
  std::vector<std::uint8_t> output;  // the piece's compressed bytes
  Piece piece;
  deflate::MemberOutcome outcome;
  std::exception_ptr error;
  bool done = false;
};

PiecePool::PiecePool(unsigned threads) {
  for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this, k] { workerLoop(k); });
}

PiecePool::~PiecePool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void PiecePool::workerLoop(std::size_t worker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Slot& slot = *queue_.front();
    queue_.pop_front();
    ++running_;
    lock.unlock();
    try {
      VectorSink sink(slot.output);
      slot.outcome = (*work_)(worker, slot.piece, sink);
    } catch (...) {
      slot.error = std::current_exception();
    }
    lock.lock();
    slot.done = true;
    --running_;
    changed_.notify_all();
  }
}

void PiecePool::submit(Slot& slot) {
  {
    std::lock_guard lock(mutex_);
    slot.done = false;
    queue_.push_back(&slot);
  }
  changed_.notify_all();
}

void PiecePool::waitUntilDone(Slot& slot) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return slot.done; });
}

// Drops the pieces not yet started and waits for those in work.
void PiecePool::cancelAndWait() {
  std::unique_lock lock(mutex_);
  queue_.clear();
  changed_.wait(lock, [&] { return running_ == 0; });
}

PieceResult PiecePool::compress(DeflateSource& source, deflate::DeflateSink& sink, const Work& work) {
  work_ = &work;
  std::vector<Slot> slots(kPiecesInFlight);
  // Declared after the slots, so that on the way out (an exception of the
  // source, the sink or a piece) the workers have stopped before the slots
  // they work on go away.
  struct StopOnExit {
    PiecePool& pool;
    ~StopOnExit() { pool.cancelAndWait(); }
  } stopOnExit{*this};

  std::deque<Slot*> free, inFlight;  // inFlight: submitted, in input order
  for (Slot& s : slots) free.push_back(&s);
  std::vector<std::uint8_t> history;
  PieceResult result;
  std::size_t written = 0;

  const auto writeOldest = [&] {
    Slot& slot = *inFlight.front();
    inFlight.pop_front();
    waitUntilDone(slot);
    if (slot.error) std::rethrow_exception(slot.error);
    if (written++ == 0) result.outcome = slot.outcome;
    const std::span<const std::uint8_t> bytes(slot.output);
    for (std::size_t at = 0; at < bytes.size(); at += deflate::BitWriter::kOutputSize)
      sink.write(bytes.subspan(at, std::min(deflate::BitWriter::kOutputSize, bytes.size() - at)));
    result.bytesOut += bytes.size();
    free.push_back(&slot);
  };
  const auto send = [&](Slot& slot, PieceEnd end) {
    slot.piece.end = end;
    inFlight.push_back(&slot);
    submit(slot);
  };

  // A piece is held back until the next one is read: only then is it
  // known whether it is the last. A member that fits one piece (or is
  // empty) goes as one whole member.
  const auto lastEnd = [](std::size_t index) { return index == 0 ? PieceEnd::member : PieceEnd::lastPiece; };
  Slot* held = nullptr;
  std::size_t pieces = 0;
  for (;;) {
    if (free.empty()) writeOldest();
    Slot& slot = *free.front();
    free.pop_front();
    slot.output.clear();
    slot.error = nullptr;
    slot.input.resize(history.size() + kPieceSize);
    std::copy(history.begin(), history.end(), slot.input.begin());
    const std::size_t got = readFully(source, std::span(slot.input).subspan(history.size()));
    slot.input.resize(history.size() + got);
    slot.piece.bytes = slot.input;
    slot.piece.historyBytes = history.size();
    if (got == 0 && held) {
      free.push_back(&slot);
      send(*held, lastEnd(pieces - 1));
      break;
    }
    if (held) send(*held, PieceEnd::piece);
    const std::size_t keep = std::min(kPieceHistory, slot.input.size());
    history.assign(slot.input.end() - static_cast<std::ptrdiff_t>(keep), slot.input.end());
    held = &slot;
    ++pieces;
    if (got < kPieceSize) {
      send(slot, lastEnd(pieces - 1));
      break;
    }
  }
  while (!inFlight.empty()) writeOldest();
  return result;
}

}  // namespace tx::zip
