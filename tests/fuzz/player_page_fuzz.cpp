// The player's page reader on arbitrary text: settings within their limits,
// or PageError. The reader must stay linear: a long page is read within the
// run's time limit (scripts/fuzz.sh sets -timeout).
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "puzzle/page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  try {
    const tx::player::PuzzleSettings settings = tx::player::settingsFromPage(page);
    tx::fuzz::check(settings.columns >= 1 && settings.columns <= tx::player::kMaxColumns, "columns out of range");
    tx::fuzz::check(settings.rows >= 1 && settings.rows <= tx::player::kMaxRows, "rows out of range");
    tx::fuzz::check(!settings.picture.empty(), "a page without a picture was accepted");
  } catch (const tx::player::PageError&) {
  }
  return 0;
}
