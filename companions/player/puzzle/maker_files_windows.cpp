// The maker's folder on Windows, laid out as the installed program folder:
// every file beside the maker, the stub under the one name that a file
// system blind to case needs.
#include "puzzle/maker_layout.h"

namespace tx::player {

namespace {

constexpr MakerFile kMakerFiles[] = {
    {"tx.exe", "tx.exe", true, true},
    {"", "runtime.dll", true, false},
    {"rozuri32.bin", "RozURI32.bin", true, false},
    {"puzzle.class", "puzzle.class", true, false},
    {"puzzle.js", "puzzle.js", true, false},
    {"puzinstruct.html", "puzinstruct.html", false, false},
    {"example.jpg", "example.jpg", false, false},
};

}  // namespace

std::span<const MakerFile> makerFiles() { return kMakerFiles; }

}  // namespace tx::player
