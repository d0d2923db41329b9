#include "image/detail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "formats/picture_header.h"
#include "image/reduce.h"

namespace tx::player {

DetailPicture::DetailPicture(int width, int height, Chroma chroma)
    : width_(std::max(0, width)), height_(std::max(0, height)) {
  const bool halved = chroma == Chroma::Halved ||
                      (chroma == Chroma::BySize && static_cast<std::int64_t>(width_) * height_ > kFullChromaPixels);
  shift_ = halved ? 1 : 0;
  chromaWidth_ = (width_ + shift_) >> shift_;
  luma_.assign(static_cast<size_t>(width_) * height_, 0);
  const size_t chromaSize = static_cast<size_t>(chromaWidth_) * ((height_ + shift_) >> shift_);
  blue_.assign(chromaSize, 128);
  red_.assign(chromaSize, 128);
}

// Each chroma sample is the mean of the pixels it serves: 2 x 2 when
// halved (fewer at the right and bottom edges), or the pixel itself.
void DetailPicture::setRows(int y, const std::uint8_t* rgb, const std::uint8_t* nextRgb) {
  if (y < 0 || y >= height_ || (y & 1)) return;
  const std::uint8_t* rows[2] = {rgb, y + 1 < height_ ? nextRgb : nullptr};
  const int side = 1 << shift_;
  for (int r = 0; r < 2; ++r) {
    if (!rows[r]) continue;
    for (int x = 0; x < width_; ++x) {
      const std::uint8_t* p = rows[r] + x * 3;
      luma_[static_cast<size_t>(y + r) * width_ + x] = roundToByte(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
    }
  }
  for (int first = 0; first < 2; first += side) {  // both rows' chroma when whole, one row's when halved
    const std::uint8_t* served[2] = {rows[first], side == 2 ? rows[1] : nullptr};
    if (!served[0]) continue;
    const size_t chromaRow = static_cast<size_t>((y + first) >> shift_) * chromaWidth_;
    for (int cx = 0; cx < chromaWidth_; ++cx) {
      double blue = 0, red = 0;
      int count = 0;
      for (const std::uint8_t* row : served) {
        if (!row) continue;
        for (int x = cx * side; x < std::min(width_, cx * side + side); ++x) {
          const std::uint8_t* p = row + x * 3;
          const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
          blue += (p[2] - luma) / 1.772;
          red += (p[0] - luma) / 1.402;
          ++count;
        }
      }
      blue_[chromaRow + cx] = roundToByte(128 + blue / count);
      red_[chromaRow + cx] = roundToByte(128 + red / count);
    }
  }
}

void DetailBuilder::begin(int width, int height) {
  sourceWidth_ = std::max(1, width);
  sourceHeight_ = std::max(1, height);
  target_ = {std::clamp(target_.width, 1, sourceWidth_), std::clamp(target_.height, 1, sourceHeight_)};
  stepX_ = double(sourceWidth_) / target_.width;
  stepY_ = double(sourceHeight_) / target_.height;
  // Each output column covers [x * step, (x + 1) * step) of the source; the
  // source columns at its ends count with the part of them inside.
  for (int x = 0; x < target_.width; ++x) {
    const double from = x * stepX_, to = (x + 1) * stepX_;
    firstColumn_.push_back(static_cast<int>(from));
    weightStart_.push_back(static_cast<int>(columnWeights_.size()));
    for (int s = firstColumn_.back(); s < std::min(sourceWidth_, static_cast<int>(std::ceil(to))); ++s)
      columnWeights_.push_back(static_cast<float>((std::min<double>(s + 1, to) - std::max<double>(s, from)) / stepX_));
  }
  weightStart_.push_back(static_cast<int>(columnWeights_.size()));
  across_.assign(static_cast<size_t>(target_.width) * 3, 0);
  sum_.assign(across_.size(), 0);
  pending_.assign(across_.size(), 0);
  rowBytes_.assign(across_.size(), 0);
  picture_ = DetailPicture(target_.width, target_.height, chroma_);
}

void DetailBuilder::row(const std::uint8_t* rgb) {
  if (sourceRow_ >= sourceHeight_ || outputRow_ >= target_.height) return;
  const int s = sourceRow_++;
  for (int x = 0; x < target_.width; ++x) {
    const std::uint8_t* p = rgb + static_cast<size_t>(firstColumn_[x]) * 3;
    float r = 0, g = 0, b = 0;
    for (int k = weightStart_[x]; k < weightStart_[x + 1]; ++k, p += 3) {
      const float w = columnWeights_[k];
      r += w * p[0];
      g += w * p[1];
      b += w * p[2];
    }
    across_[x * 3] = r;
    across_[x * 3 + 1] = g;
    across_[x * 3 + 2] = b;
  }
  // A source row feeds the output rows it overlaps: at most two, since the
  // output is never larger than the source.
  while (outputRow_ < target_.height) {
    const double from = outputRow_ * stepY_, to = (outputRow_ + 1) * stepY_;
    const double weight = std::min<double>(s + 1, to) - std::max<double>(s, from);
    if (weight > 0) {
      for (size_t i = 0; i < sum_.size(); ++i) sum_[i] += static_cast<float>(weight) * across_[i];
      sumWeight_ += weight;
    }
    if (to > s + 1 + 1e-9) break;
    emit();
  }
}

// The output row summed down is complete: it waits for the row below it,
// or goes in with the row above it.
void DetailBuilder::emit() {
  std::uint8_t* out = hasPending_ ? rowBytes_.data() : pending_.data();
  for (size_t i = 0; i < sum_.size(); ++i)
    out[i] = roundToByte(sum_[i] / sumWeight_);
  if (hasPending_) {
    picture_.setRows(outputRow_ - 1, pending_.data(), rowBytes_.data());
    hasPending_ = false;
  } else if (outputRow_ + 1 == target_.height) {
    picture_.setRows(outputRow_, pending_.data(), nullptr);
  } else {
    hasPending_ = true;
  }
  ++outputRow_;
  std::fill(sum_.begin(), sum_.end(), 0.0f);
  sumWeight_ = 0;
}

DetailPicture DetailBuilder::finish() {
  // An odd row still waiting for its pair goes in alone.
  if (hasPending_) picture_.setRows(outputRow_ - 1, pending_.data(), nullptr);
  hasPending_ = false;
  return std::move(picture_);
}

std::optional<Size> detailSize(Size stored, Size board) {
  if (stored.empty() || board.empty() || stored.width <= board.width) return std::nullopt;
  const Size size = fitInto(stored.width, stored.height, static_cast<int>(std::ceil(board.width * kDetailScale)),
                            static_cast<int>(std::ceil(board.height * kDetailScale)), false);
  if (size.width <= board.width) return std::nullopt;
  return size;
}

DetailPicture detailOf(const Image& picture, Size target, Chroma chroma) {
  DetailBuilder builder(target, chroma);
  builder.begin(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y) builder.row(picture.pixel(0, y));
  return builder.finish();
}

std::size_t BytesSource::read(std::int64_t offset, std::span<std::uint8_t> into) {
  if (offset < 0 || offset >= size()) return 0;
  const size_t count = std::min(into.size(), bytes_.size() - static_cast<size_t>(offset));
  std::memcpy(into.data(), bytes_.data() + offset, count);
  return count;
}

namespace {

// Fills `into` from the start of the source, as many calls as it takes;
// the count read (fewer only at the end of the source).
std::size_t readFrom(PictureSource& source, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const std::size_t got = source.read(static_cast<std::int64_t>(done), into.subspan(done));
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

std::vector<std::uint8_t> readAll(PictureSource& source) {
  if (source.size() < 0 || source.size() > formats::kMaxMemberBytes)
    throw DecodeError("the picture cannot be read: it is larger than a picture may be");
  std::vector<std::uint8_t> bytes(static_cast<size_t>(source.size()));
  if (readFrom(source, bytes) != bytes.size()) throw DecodeError("the picture cannot be read: it is shorter");
  return bytes;
}

std::optional<formats::PictureHeader> readHeader(PictureSource& source) {
  // Enough for the headers of every kind, and for the markers that come
  // before a JPEG's frame header unless it carries a large thumbnail.
  constexpr std::int64_t kFirstBytes = 64 * 1024;
  std::vector<std::uint8_t> first(static_cast<size_t>(std::clamp<std::int64_t>(source.size(), 0, kFirstBytes)));
  first.resize(readFrom(source, first));
  if (auto header = formats::readPictureHeader(first)) return header;
  if (source.size() <= static_cast<std::int64_t>(first.size())) return std::nullopt;
  return formats::readPictureHeader(readAll(source));
}

Image decodePicture(PictureSource& source, Size box) {
#ifdef _WIN32
  if (std::optional<Image> picture = decodeSystemPicture(source, box)) return std::move(*picture);
#endif
  return decodePicture(readAll(source), box);
}

namespace {

// Other decoders make the whole picture first: it is decoded no larger than
// the budget allows, and the detail copy no larger than that.
DetailPicture decodeDetailWhole(std::span<const std::uint8_t> bytes, Size target) {
  Size box = target;
  if (auto header = formats::readPictureHeader(bytes)) {
    const std::int64_t width = header->width, height = header->height;
    const int factor = reductionFactor(width, height, box);
    const std::int64_t decoded = (width / factor) * (height / factor);
    if (decoded > kDetailDecodePixels) {
      const int smaller = static_cast<int>(std::ceil(std::sqrt(double(width) * height / kDetailDecodePixels)));
      box = fitInto(static_cast<int>(width / smaller), static_cast<int>(height / smaller), target.width,
                    target.height, false);
    }
  }
  return detailOf(decodePicture(bytes, box), box);
}

}  // namespace

DetailPicture decodeDetail(PictureSource& source, Size target) {
#ifndef _WIN32
  std::uint8_t magic[2] = {};
  if (source.read(0, magic) == 2 && magic[0] == 0xFF && magic[1] == 0xD8) {
    DetailBuilder builder(target);
    decodeJpegRows(source, target, builder);
    return builder.finish();
  }
#else
  // WIC reads JPEG and PNG from the source itself and hands out rows; they
  // are shrunk as they come, and the decode ends at the next row once the
  // source is stopped.
  class StoppingBuilder : public DetailBuilder {
   public:
    StoppingBuilder(Size target, const PictureSource& source) : DetailBuilder(target), source_(source) {}
    void row(const std::uint8_t* rgb) override {
      if (source_.stopped()) throw DecodeError("no longer wanted");
      DetailBuilder::row(rgb);
    }

   private:
    const PictureSource& source_;
  };
  StoppingBuilder builder(target, source);
  if (decodeSystemRows(source, builder, target)) return builder.finish();
#endif
  return decodeDetailWhole(readAll(source), target);
}

DetailPicture decodeDetail(std::span<const std::uint8_t> bytes, Size target) {
  BytesSource source(bytes);
  return decodeDetail(source, target);
}

Size scaledDecodeSize(Size stored, Size wanted, const ClosestDecodeSize& closest) {
  if (wanted.empty() || wanted.width >= stored.width || wanted.height >= stored.height) return stored;
  const auto offered = [&](Size asked) -> std::optional<Size> {
    const std::optional<Size> size = closest(asked);
    if (!size || size->width < wanted.width || size->height < wanted.height || size->width > stored.width ||
        size->height > stored.height)
      return std::nullopt;
    return size;
  };
  if (std::optional<Size> size = offered(wanted)) return *size;
  // The decoder went below the size asked (its nearest scale) or offered
  // nothing for it: the halvings that scaled decoders make, smallest first.
  for (int shift = 3; shift >= 1; --shift) {
    const Size halved{(stored.width + (1 << shift) - 1) >> shift, (stored.height + (1 << shift) - 1) >> shift};
    if (halved.width < wanted.width || halved.height < wanted.height) continue;
    if (std::optional<Size> size = offered(halved)) return *size;
  }
  return stored;
}

}  // namespace tx::player
