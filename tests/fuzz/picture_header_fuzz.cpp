// One of the maker's picture header readers (TX_PICTURE_READER, chosen in
// CMakeLists.txt) on arbitrary bytes: it returns a size or refuses with
// BadPicture; it never reads outside the file or crashes. A size it accepts
// is never negative.
#include <cstdint>

#include "picture/decoders.h"
#include "fuzz_support.h"

#ifndef TX_PICTURE_READER
#error "TX_PICTURE_READER names the reader under test"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tx::fuzz::InputHandle handle({data, size});
  tx::picture::FileSource file(handle);
  try {
    const tx::picture::PictureSize picture = tx::picture::TX_PICTURE_READER(file);
    tx::fuzz::check(picture.width >= 0 && picture.height >= 0, "a negative picture size was accepted");
  } catch (const tx::picture::BadPicture&) {
  } catch (const tx::platform::FileError&) {
  }
  return 0;
}
