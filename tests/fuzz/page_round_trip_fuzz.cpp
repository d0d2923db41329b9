// The puzzle page from the maker's writer to the player's reader: whatever
// the texts of the settings, the player reads back exactly what the maker
// wrote. A line break, a quote, "<param" or "&" in a picture name or a
// typed text must neither break the page nor change the value.
//
// The input: three bytes (columns, rows, option bits), then the picture
// name, the completion, the title, the sound and the opening, separated by
// zero bytes (no typed text or file name can hold one).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "make/puzzle_page.h"
#include "puzzle/page.h"

namespace {

std::vector<std::string> fields(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      out.back() += static_cast<char>(data[i]);
    } else if (out.size() < count) {
      out.emplace_back();
    }
  }
  out.resize(count);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto texts = fields(data + 3, size - 3, 5);
  tx::make::PageSettings written;
  written.width = 640;
  written.height = 480;
  written.columns = 1 + data[0] % tx::player::kMaxColumns;
  written.rows = 1 + data[1] % tx::player::kMaxRows;
  written.allowThumbnail = (data[2] & 1) != 0;
  written.prescrambled = (data[2] & 2) != 0;
  written.repeatSound = (data[2] & 4) != 0;
  written.playsInBrowsers = (data[2] & 8) != 0;  // with the view shown where no script runs
  written.pictureName = texts[0];
  written.completion = texts[1];
  written.title = texts[2];
  written.sound = texts[3];
  written.opening = texts[4];
  if (written.pictureName.empty()) return 0;  // the maker always has a picture

  const std::string page = tx::make::puzzlePageText(written);
  tx::player::PuzzleSettings read;
  try {
    read = tx::player::settingsFromPage(page);
  } catch (const tx::player::PageError&) {
    tx::fuzz::fail("the player refused a page that the maker wrote");
  }
  using tx::fuzz::check;
  check(read.picture == written.pictureName, "picture changed");
  check(read.columns == written.columns && read.rows == written.rows, "columns or rows changed");
  check(read.thumbnails == written.allowThumbnail && read.prescramble == written.prescrambled, "an option changed");
  check(read.completion == written.completion, "goto changed");
  check(read.title == written.title, "title changed");
  check(read.sound == written.sound, "sound changed");
  check(read.loopSound == (!written.sound.empty() && written.repeatSound), "loop changed");
  check(read.opening == written.opening, "opening changed");
  return 0;
}
