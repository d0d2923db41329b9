#pragma once
// The picture at the resolution that the deepest zoom needs, so that pieces
// stay sharp when zoomed in. The board (the picture fitted into the window)
// is what the game is played on and what is drawn up to one board pixel per
// screen pixel; beyond that the pieces take their colours from this finer
// copy, up to kDetailScale times the board's size (never more than the
// picture itself has).
//
// A 24-megapixel photograph on a 1232-pixel board needs a 4928 x 3284 copy:
// 48 MB as RGB, more than the player may use. A large copy is therefore
// kept as a JPEG keeps it: full-size luma and chroma at half size each way,
// 1.5 bytes a pixel (fine colour detail blurs a little; brightness stays
// sharp). A copy of up to kFullChromaPixels keeps its chroma whole. It is made after the first frame is on the screen, from the
// picture's bytes, streamed row by row where the decoder allows it (JPEG)
// through an area-averaging shrinker, so that no full-size RGB copy ever
// exists.
//
//    picture bytes --decoder rows--> RowShrinker --rows--> DetailPicture
//      6000 x 4000     (JPEG at 7/8)  area mean     4928 x 3284, Y + Cb/Cr at 1/2
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "formats/picture_header.h"
#include "image/image.h"

namespace tx::player {

// The deepest zoom shows a board pixel this many screen pixels wide (or
// more, for small cells); finer detail than this is never kept.
inline constexpr double kDetailScale = 4;
inline constexpr std::int64_t kFullChromaPixels = 4'000'000;

// `value` rounded to the nearest whole number, halves away from zero, and
// held to 0..255: what std::lround and a clamp give, with no call into the
// C library (which is out of line and sets errno) for each of the tens of
// millions of samples of a detail copy. Exact: for 0 <= value < 255 the
// whole part and the fraction after it are exact in double precision.
inline std::uint8_t roundToByte(double value) {
  if (!(value > 0)) return 0;  // NaN too
  if (value >= 255) return 255;
  const int whole = static_cast<int>(value);
  return static_cast<std::uint8_t>(whole + (value - whole >= 0.5 ? 1 : 0));
}

// How a copy keeps its chroma: by its size (see above), or as asked.
enum class Chroma { BySize, Whole, Halved };

class DetailPicture {
 public:
  DetailPicture() = default;
  DetailPicture(int width, int height, Chroma chroma = Chroma::BySize);

  int width() const { return width_; }
  int height() const { return height_; }
  size_t bytes() const { return luma_.size() + blue_.size() + red_.size(); }

  bool chromaHalved() const { return shift_ == 1; }

  // Rows are set in pairs (halved chroma is shared by two rows); the second
  // of a pair is null for the last row of an odd height.
  void setRows(int y, const std::uint8_t* rgb, const std::uint8_t* nextRgb);

  // The pixel as RGB into `out`; (x, y) must lie inside the picture.
  void pixel(int x, int y, std::uint8_t* out) const {
    const size_t c = static_cast<size_t>(y >> shift_) * chromaWidth_ + (x >> shift_);
    const int luma = luma_[static_cast<size_t>(y) * width_ + x] << 16;
    const int cb = blue_[c] - 128, cr = red_[c] - 128;
    // Full-range BT.601, as JPEG stores colour, in 16-bit fixed point.
    out[0] = clampByte((luma + 91881 * cr + 32768) >> 16);
    out[1] = clampByte((luma - 22554 * cb - 46802 * cr + 32768) >> 16);
    out[2] = clampByte((luma + 116130 * cb + 32768) >> 16);
  }

 private:
  static std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

  int width_ = 0, height_ = 0, shift_ = 0, chromaWidth_ = 0;  // chroma at 1 / 2^shift of the size
  std::vector<std::uint8_t> luma_, blue_, red_;
};

// Receives a picture's rows of RGB, top to bottom.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void begin(int width, int height) = 0;
  virtual void row(const std::uint8_t* rgb) = 0;
};

// Shrinks rows of one size to rows of a smaller (or equal) size as they
// come, each output pixel the mean of the source area it covers, and hands
// them on to a DetailPicture. Holds a few rows, never the picture.
class DetailBuilder : public RowSink {
 public:
  // `target` is the wanted size; it is cut down to the source's size on an
  // axis where the source is smaller.
  explicit DetailBuilder(Size target, Chroma chroma = Chroma::BySize) : target_(target), chroma_(chroma) {}
  void begin(int width, int height) override;
  void row(const std::uint8_t* rgb) override;
  // The picture made; rows never delivered stay black.
  DetailPicture finish();

 private:
  void emit();

  Size target_;
  Chroma chroma_;
  int sourceWidth_ = 0, sourceHeight_ = 0, sourceRow_ = 0, outputRow_ = 0;
  double stepX_ = 1, stepY_ = 1;
  std::vector<int> firstColumn_;       // per output column: its first source column
  std::vector<float> columnWeights_;   // per output column: the weight of each source column it covers
  std::vector<int> weightStart_;       // where each output column's weights begin in columnWeights_
  std::vector<float> across_;          // the current source row shrunk across
  std::vector<float> sum_;             // the output row being summed down
  double sumWeight_ = 0;
  std::vector<std::uint8_t> pending_;  // an output row waiting for its pair
  std::vector<std::uint8_t> rowBytes_;  // the pair's second row
  bool hasPending_ = false;
  DetailPicture picture_;
};

// Where a picture's bytes come from, a part at a time, so that a large
// picture's file need not be held whole while it is decoded again.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual std::int64_t size() const = 0;
  // Up to `into.size()` bytes from `offset` on (fewer at the end); the
  // count read. May throw (std::exception) when the bytes cannot be read.
  virtual std::size_t read(std::int64_t offset, std::span<std::uint8_t> into) = 0;
  // Whoever wanted the picture has gone: a decode may end early.
  virtual bool stopped() const { return false; }
};

// Bytes held in memory.
class BytesSource : public PictureSource {
 public:
  explicit BytesSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t read(std::int64_t offset, std::span<std::uint8_t> into) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// All of the source's bytes; throws DecodeError when there are fewer than
// it says, or more than a picture may have.
std::vector<std::uint8_t> readAll(PictureSource& source);

// The picture's header, read from the source's first bytes (or all of them
// when the header lies further on); nullopt as readPictureHeader.
std::optional<formats::PictureHeader> readHeader(PictureSource& source);

// Decodes the picture as decodePicture does, reading its bytes from
// `source`: where the system's decoder reads them itself (Windows: JPEG and
// PNG through WIC) they are never held whole beside its decoded picture.
Image decodePicture(PictureSource& source, Size box = {});

// The size of the detail copy for a picture of `stored` size shown on a
// board of `board` size: kDetailScale times the board, never more than the
// picture; nullopt when that adds nothing to the board.
std::optional<Size> detailSize(Size stored, Size board);

// Decodes the picture again at `target` size (see detailSize) into a
// detail copy; throws DecodeError. The decode itself holds at most about
// kDetailDecodePixels pixels where the decoder cannot stream rows (a
// reduced decode holds 14 bytes a pixel while it sums blocks): the detail
// copy of such a picture may be smaller than kDetailScale asks.
inline constexpr std::int64_t kDetailDecodePixels = 3'000'000;
DetailPicture decodeDetail(PictureSource& source, Size target);
DetailPicture decodeDetail(std::span<const std::uint8_t> bytes, Size target);

// The same for a picture decoded already (tests, and pictures that no
// decoder streams).
DetailPicture detailOf(const Image& picture, Size target, Chroma chroma = Chroma::BySize);

// Decodes a JPEG's rows into `sink` at the smallest eighth of its stored
// size that is no smaller than its fitted size inside `box` (Linux decoder).
void decodeJpegRows(std::span<const std::uint8_t> bytes, Size box, RowSink& sink);
// The same, reading the bytes from `source` as libjpeg asks for them.
void decodeJpegRows(PictureSource& source, Size box, RowSink& sink);
// The Windows decoder's rows of a JPEG or PNG, through WIC, WIC reading the
// bytes from `source` itself; false (and nothing decoded) for the other
// kinds. Throws DecodeError, or what the source throws. The rows come at
// full size, or smaller where the decoder itself can decode at a smaller
// size (see scaledDecodeSize) that is no smaller than the picture fitted
// into `box` (an empty box: full size).
bool decodeSystemRows(PictureSource& source, RowSink& sink, Size box = {});
// The same picture reduced for `box` (see decodePicture); nullopt for the
// other kinds.
std::optional<Image> decodeSystemPicture(PictureSource& source, Size box);

// What a decoder offers when asked to decode a picture at a smaller size:
// the size it would decode at instead (its nearest one, which may be larger
// or smaller than asked), or nullopt when it decodes at the stored size
// only. Windows' JPEG decoder offers 1/2, 1/4 and 1/8 of the stored size.
using ClosestDecodeSize = std::function<std::optional<Size>(Size asked)>;
// The size to decode a picture of `stored` size at when it is wanted at
// `wanted` (its fitted size): the smallest size the decoder offers that is
// no smaller than `wanted` on either axis, asked for as `wanted` and, where
// the decoder went below, as the smallest halving of `stored` that is no
// smaller; `stored` where it offers none of them.
Size scaledDecodeSize(Size stored, Size wanted, const ClosestDecodeSize& closest);

}  // namespace tx::player
