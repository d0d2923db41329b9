// JPEG through libjpeg, header only: the markers up to the first scan are
// parsed (which validates the stream's structure and yields the size and
// colour space); the compressed image data after them is never decoded, so
// damage there does not stop a picture from loading.
//
// libjpeg reports fatal errors through a callback that must not return; ours
// long-jumps back to the reader. Only libjpeg's C frames and our callbacks
// lie between the two, and none of them owns anything that needs a
// destructor. The file is read through a source manager in small blocks, so
// a large picture costs no more than its header.
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // before jpeglib.h, which uses size_t and FILE
#include <memory>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "formats/picture_limits.h"
#include "picture/decoders.h"
#include "picture/jpeg_errors.h"

namespace tx::picture {

namespace {

struct SourceManager {
  jpeg_source_mgr pub;  // first, so that libjpeg's pointer is also ours
  FileSource* file;
  bool readFailed;
  bool endedEarly;  // the file ended before the header did
  std::string readError;
  std::array<JOCTET, 4096> buffer;
};

// Everything one header read owns; it lives on the heap so that its
// contents stay valid across the long jump.
struct JpegReader {
  jpeg_decompress_struct info{};
  JpegErrors error{};
  SourceManager source{};
  ~JpegReader() { jpeg_destroy_decompress(&info); }
};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info) {
  auto* source = reinterpret_cast<SourceManager*>(info->src);
  std::size_t got = 0;
  try {
    got = source->file->readNext(source->buffer);
  } catch (const std::exception& e) {
    source->readFailed = true;
    source->readError = e.what();
  }
  if (source->readFailed) {
    ERREXIT(info, JERR_FILE_READ);
  }
  if (got == 0) {
    // The file ended inside the markers. libjpeg would take the end-of-image
    // marker we hand it as the rest of a segment and might finish the header
    // with made-up values, so the reader fails the load afterwards.
    source->endedEarly = true;
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->pub.next_input_byte = source->buffer.data();
  source->pub.bytes_in_buffer = got;
  return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<SourceManager*>(info->src);
  if (count <= 0) return;
  const auto wanted = static_cast<std::size_t>(count);
  if (wanted <= source->pub.bytes_in_buffer) {
    source->pub.next_input_byte += wanted;
    source->pub.bytes_in_buffer -= wanted;
    return;
  }
  source->file->skip(wanted - source->pub.bytes_in_buffer);
  source->pub.bytes_in_buffer = 0;
}

void termSource(j_decompress_ptr) {}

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

  SourceManager& source = reader->source;
  source.file = &file;
  source.pub.init_source = initSource;
  source.pub.fill_input_buffer = fillInputBuffer;
  source.pub.skip_input_data = skipInputData;
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = termSource;
  reader->info.src = &source.pub;

  jpeg_read_header(&reader->info, TRUE);
  if (source.endedEarly) throw BadPicture("jpeg: the file ends inside the header");
  const jpeg_decompress_struct& info = reader->info;
  PictureSize size{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
  if (info.progressive_mode) {
    std::vector<formats::JpegComponentSampling> sampling;
    for (int c = 0; c < info.num_components; ++c)
      sampling.push_back({info.comp_info[c].h_samp_factor, info.comp_info[c].v_samp_factor});
    size.jpegCoefficientBytes = formats::jpegCoefficientBytes(info.image_width, info.image_height, sampling);
  }
  return size;
}

}  // namespace tx::picture
