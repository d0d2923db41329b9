#pragma once
// A smaller JPEG copy of a picture, made in memory: for the one-file page
// for e-mail, whose size a picture straight from a camera would push past
// what mail services carry. Nothing is written to disk here, so a failed
// copy leaves no file behind.
//
// Linux: the picture is decoded row by row into the smaller copy, a JPEG
// first at 1/8 to 8/8 of its size (libjpeg-turbo's DCT scaling, which skips
// most of the work of a full decode), a PNG through libpng, a GIF through
// giflib and a bitmap by our own reader; libjpeg-turbo encodes the result.
// Windows: GDI+ decodes the picture, draws it smaller with its
// high-quality filter and encodes it with its JPEG encoder.
#include <optional>
#include <string>

#include "platform/files.h"

namespace tx::picture {

struct ScaledCopy {
  std::string bytes;  // a JPEG file
  int width = 0;
  int height = 0;
};

// JPEG quality of the copy: photographs show no loss to the eye at this setting.
inline constexpr int kScaledCopyQuality = 85;

// A copy whose longest side is at most `maxSide` pixels; nothing and the
// reason in `why` when the picture cannot be read or scaled.
std::optional<ScaledCopy> scaledJpegCopy(platform::Files& files, const std::string& path, int maxSide,
                                         std::string& why);

// The DCT scaling numerator (over 8): the largest that brings both sides to
// at most `maxSide`; 1 when even an eighth does not.
int dctScaleNumerator(int width, int height, int maxSide);

// A copy of a picture too large to be a puzzle picture, made small enough to
// be one (formats::picturePlayable) and kept as large as that allows, as a
// baseline JPEG; nothing and the reason in `why` when the picture cannot be
// read or scaled. The picture's own file is only read.
//
// Linux: a JPEG is decoded at the largest DCT scale (n/8) that fits, its
// rows going straight into the encoder, so neither picture is ever held
// whole; the other kinds are averaged over blocks of the smallest whole
// factor that fits as their rows arrive. Windows: GDI+ decodes the picture
// whole (a 108-megapixel photo takes about 430 MB while it is drawn) and
// draws it at the largest size that fits.
std::optional<ScaledCopy> fittingJpegCopy(platform::Files& files, const std::string& path, std::string& why);

// The largest DCT scaling numerator (over 8) at which a JPEG of this size
// comes out small enough to be a puzzle picture; 8 when it is already.
int fittingScaleNumerator(int width, int height);

// The smallest whole factor f for which a picture of this size, averaged
// over blocks of f x f pixels, is small enough to be a puzzle picture.
int fittingReductionFactor(int width, int height);

}  // namespace tx::picture
