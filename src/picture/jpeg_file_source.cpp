/*
 * Connects libjpeg's source-manager callbacks to a FileSource. The fill callback refills the 64
 * KiB buffer with the file's next bytes. The skip callback moves within the buffer or skips the
 * file past it. A read error is kept rather than thrown and ends the decode through libjpeg's
 * error exit.
 */
#include "picture/jpeg_file_source.h"

#include <exception>

#include <jerror.h>

namespace tx::picture {

namespace {

// This cast holds because `pub` is JpegFileSource's first member, and `install` stores its address
// in `info->src`.
JpegFileSource& sourceOf(j_decompress_ptr info) { return *reinterpret_cast<JpegFileSource*>(info->src); }

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info) {
  JpegFileSource& source = sourceOf(info);
  std::size_t got = 0;
  try {
    got = source.file->readNext(source.buffer);
  } catch (const std::exception& e) {
    source.readFailed = true;
    source.readError = e.what();
  }
  // The error exit is taken after the catch block has closed, so its long jump leaves no exception
  // in flight.
  if (source.readFailed) ERREXIT(info, JERR_FILE_READ);
  if (got == 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    source.endedEarly = true;
    source.buffer[0] = 0xFF;
    source.buffer[1] = JPEG_EOI;
    got = 2;
  }
  source.pub.next_input_byte = source.buffer.data();
  source.pub.bytes_in_buffer = got;
  return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
  JpegFileSource& source = sourceOf(info);
  if (count <= 0) return;
  const auto wanted = static_cast<std::size_t>(count);
  if (wanted <= source.pub.bytes_in_buffer) {
    source.pub.next_input_byte += wanted;
    source.pub.bytes_in_buffer -= wanted;
    return;
  }
  // With the buffer emptied, libjpeg's next need for bytes calls `fillInputBuffer`, which reads on
  // from the skipped-to position.
  source.file->skip(wanted - source.pub.bytes_in_buffer);
  source.pub.bytes_in_buffer = 0;
}

}  // namespace

void JpegFileSource::install(j_decompress_ptr info, FileSource& from) {
  file = &from;
  pub.init_source = initSource;
  pub.fill_input_buffer = fillInputBuffer;
  pub.skip_input_data = skipInputData;
  pub.resync_to_restart = jpeg_resync_to_restart;
  pub.term_source = termSource;
  pub.bytes_in_buffer = 0;
  pub.next_input_byte = nullptr;
  info->src = &pub;
}

}  // namespace tx::picture
