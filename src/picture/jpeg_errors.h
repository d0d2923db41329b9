#pragma once
// libjpeg's fatal errors for the readers that use it on Linux. libjpeg
// reports a fatal error through a callback that must not return; this one
// keeps the message and long-jumps back to the setjmp of the caller, which
// must own nothing between the two that needs a destructor (the readers
// keep what they own in one object on the heap). Warnings are ignored.
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses size_t and FILE

#include <jerror.h>
#include <jpeglib.h>

namespace tx::picture {

struct JpegErrors {
  jpeg_error_mgr pub;  // first, so that libjpeg's pointer is also ours
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];

  // Makes this the error manager of `info` (a decompress or compress struct).
  jpeg_error_mgr* install() {
    jpeg_std_error(&pub);
    pub.error_exit = exitWithError;
    pub.output_message = ignoreMessage;
    return &pub;
  }

 private:
  [[noreturn]] static void exitWithError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
  }
  static void ignoreMessage(j_common_ptr) {}
};

}  // namespace tx::picture
