#pragma once
// libjpeg's source of bytes over a FileSource, read a block at a time, so
// that a large file costs no more memory than one block. libjpeg asks for
// bytes through callbacks that must not throw: a failed read is kept and
// ends the decode through libjpeg's error exit (JERR_FILE_READ); the caller
// rethrows it after the jump.
#include <array>
#include <cstdio>  // before jpeglib.h, which uses size_t and FILE
#include <string>

#include <jpeglib.h>

#include "picture/file_source.h"

namespace tx::picture {

struct JpegFileSource {
  jpeg_source_mgr pub;  // first, so that libjpeg's pointer is also ours
  FileSource* file = nullptr;
  bool readFailed = false;
  std::string readError;
  // The file ended before libjpeg was done with it: libjpeg was handed an
  // end-of-image marker instead (and warns, as its own file source does).
  bool endedEarly = false;
  std::array<JOCTET, 64 * 1024> buffer;

  // Makes this the source of `info`, reading `from` on from its current position.
  void install(j_decompress_ptr info, FileSource& from);
};

}  // namespace tx::picture
