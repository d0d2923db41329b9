#pragma once
// libjpeg's fatal errors for the readers that use it on Linux. libjpeg
// reports a fatal error through a callback that must not return; this one
// keeps the message and long-jumps back to the setjmp of the caller, which
// must own nothing between the two that needs a destructor (the readers
// keep what they own in one object on the heap). Warnings are ignored.
// A decode also ends as a fatal error once it reaches a scan past
// formats::kMaxJpegScans.
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses size_t and FILE

#include <jerror.h>
#include <jpeglib.h>

#include "formats/jpeg_scans.h"

namespace tx::picture {

struct JpegErrors {
  jpeg_error_mgr pub;  // first, so that libjpeg's pointer is also ours
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  jpeg_progress_mgr progress;

  // Makes this the error manager of `info` (a decompress or compress struct).
  jpeg_error_mgr* install() {
    jpeg_std_error(&pub);
    pub.error_exit = exitWithError;
    pub.output_message = ignoreMessage;
    return &pub;
  }

  // Also stops a decode of `info` at too many scans: libjpeg calls the
  // monitor at least once for every row of blocks it takes in.
  void limitScans(j_decompress_ptr info) {
    progress.progress_monitor = checkScans;
    info->progress = &progress;
  }

 private:
  [[noreturn]] static void exitWithError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
  }
  static void ignoreMessage(j_common_ptr) {}
  static void checkScans(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (!info->is_decompressor || formats::jpegScansPlayable(decompress->input_scan_number)) return;
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans", formats::kMaxJpegScans);
    std::longjmp(errors->jump, 1);
  }
};

}  // namespace tx::picture
