// JPEG through libjpeg, header only: the markers up to the first scan are
// parsed (which validates the stream's structure and yields the size and
// colour space); the compressed image data after them is never decoded, so
// damage there does not stop a picture from loading. The rest of the file
// is only walked for its markers, to count the scans: a picture of more
// than any photograph has would cost its players minutes to decode.
//
// libjpeg reports fatal errors through a callback that must not return; ours
// long-jumps back to the reader. Only libjpeg's C frames and our callbacks
// lie between the two, and none of them owns anything that needs a
// destructor. The file is read through a source manager a block at a time,
// so a large picture costs no more than its header.
#include <algorithm>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses size_t and FILE
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "formats/jpeg_scans.h"
#include "formats/picture_limits.h"
#include "picture/decoders.h"
#include "picture/jpeg_errors.h"
#include "picture/jpeg_file_source.h"

namespace tx::picture {

namespace {

// Everything one header read owns; it lives on the heap so that its
// contents stay valid across the long jump.
struct JpegReader {
  jpeg_decompress_struct info{};
  JpegErrors error{};
  JpegFileSource source{};
  ~JpegReader() { jpeg_destroy_decompress(&info); }
};

// The scans of the whole file, walked a block at a time up to the end of
// the image.
std::int64_t countScans(FileSource& file) {
  formats::JpegScanCounter counter;
  std::vector<std::uint8_t> block(64 * 1024);
  for (std::uint64_t at = 0; at < file.size() && !counter.ended(); at += block.size()) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), file.size() - at));
    const std::span<std::uint8_t> piece(block.data(), length);
    if (!file.readAt(at, piece)) throw platform::FileError("The picture could not be read to its end", "");
    counter.feed(piece);
    if (!formats::jpegScansPlayable(counter.scans())) break;
  }
  return counter.scans();
}

}  // namespace

PictureSize readJpegHeader(FileSource& file) {
  require(file.size() > 0, "jpeg: an empty file");

  const auto reader = std::make_unique<JpegReader>();
  reader->info.err = reader->error.install();
  if (setjmp(reader->error.jump) != 0) {
    if (reader->source.readFailed) throw platform::FileError(reader->source.readError, "");
    throw BadPicture(std::string("jpeg: ") + reader->error.message);
  }
  jpeg_create_decompress(&reader->info);

  reader->source.install(&reader->info, file);
  jpeg_read_header(&reader->info, TRUE);
  // libjpeg would take the end-of-image marker handed to it for the rest of
  // a segment and might finish the header with made-up values.
  if (reader->source.endedEarly) throw BadPicture("jpeg: the file ends inside the header");
  const jpeg_decompress_struct& info = reader->info;
  PictureSize size{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
  if (info.progressive_mode) {
    std::vector<formats::JpegComponentSampling> sampling;
    for (int c = 0; c < info.num_components; ++c)
      sampling.push_back({info.comp_info[c].h_samp_factor, info.comp_info[c].v_samp_factor});
    size.jpegCoefficientBytes = formats::jpegCoefficientBytes(info.image_width, info.image_height, sampling);
  }
  // After the header reader's last long jump: what this throws passes
  // through no libjpeg frame.
  const std::int64_t scans = countScans(file);
  if (!formats::jpegScansPlayable(scans))
    throw BadPicture("jpeg: more than " + std::to_string(formats::kMaxJpegScans) +
                     " scans, which would take minutes to decode (a photograph has at most a few dozen)");
  return size;
}

}  // namespace tx::picture
