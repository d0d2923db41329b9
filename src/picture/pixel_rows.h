#pragma once
// Pictures decoded row by row for the scaled copy: each reader hands its
// rows, top to bottom, as 8-bit RGB to a target that never needs the whole
// picture at once (see RowReducer). Transparent pixels are laid on white,
// as a page shows them. A reader throws BadPicture for a file it cannot
// decode, and platform::FileError when the file cannot be read.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "formats/block_averager.h"
#include "picture/file_source.h"

namespace tx::picture {

class RgbRows {
 public:
  virtual ~RgbRows() = default;
  // Called once, before any row and before the reader sizes a buffer from
  // the picture's header; may throw BadPicture to refuse the picture.
  virtual void begin(int width, int height) = 0;
  // `width` pixels of three bytes (red, green, blue), the top row first.
  virtual void row(std::span<const std::uint8_t> rgb) = 0;
};

// A JPEG's rows come at the DCT scale (an eighth to eight eighths) that
// brings its longest side nearest above `maxSide` (dctScaleNumerator).
void readJpegRows(FileSource& file, int maxSide, RgbRows& target);
// The same at the DCT scale that `numeratorFor(width, height)` picks (1 to 8).
void readJpegRowsScaled(FileSource& file, const std::function<int(int width, int height)>& numeratorFor,
                        RgbRows& target);
void readBmpRows(FileSource& file, RgbRows& target);
void readPngRows(FileSource& file, RgbRows& target);
void readGifRows(FileSource& file, RgbRows& target);

// A picture made smaller while its rows arrive: each pixel of the result is
// the mean of a square block of `factor` x `factor` pixels (the blocks of
// the last row and column may be cut short), as the players shrink what
// they show (formats/block_averager.h). Holds one row of sums and the
// result.
class RowReducer final : public RgbRows {
 public:
  // The smallest whole factor that brings both sides to at most `maxSide`;
  // refuses a picture of more pixels than a puzzle may have.
  explicit RowReducer(int maxSide);
  // The smallest whole factor that makes a picture of any size small enough
  // to be a puzzle picture (fittingReductionFactor).
  static RowReducer toFitAPuzzle();

  void begin(int width, int height) override;
  void row(std::span<const std::uint8_t> rgb) override;

  int width() const { return blocks_ ? blocks_->width() : 0; }
  int height() const { return blocks_ ? blocks_->height() : 0; }
  // Complete once every row has arrived.
  const std::vector<std::uint8_t>& pixels() const;
  bool complete() const { return blocks_ && blocks_->complete(); }

 private:
  RowReducer(std::function<int(int width, int height)> factorFor, bool refuseUnplayable);

  std::function<int(int width, int height)> factorFor_;
  bool refuseUnplayable_;
  int inWidth_ = 0;
  std::optional<formats::BlockAverager> blocks_;
};

}  // namespace tx::picture
