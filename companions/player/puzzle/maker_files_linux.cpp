// The maker's folder on Linux, laid out as the installed program folder:
// the maker runs from the folder and packs the copy in linux/ into Linux
// puzzles, beside the Linux player and stub. It reads the stub as
// "RozURI32.bin" and tests for it as "rozuri32.bin": two names on a file
// system that tells case apart.
#include "puzzle/maker_layout.h"

namespace tx::player {

namespace {

constexpr MakerFile kMakerFiles[] = {
    {"tx.exe", "tx.exe", true, true},
    {"tx.exe", "linux/tx.exe", true, true},
    {"", "linux/runtime.dll", true, true},
    {"rozuri32.bin", "linux/RozURI32.bin", true, true},
    {"rozuri32.bin", "linux/rozuri32.bin", true, true},
    {"puzzle.class", "puzzle.class", true, false},
    {"puzzle.js", "puzzle.js", true, false},
    {"puzinstruct.html", "puzinstruct.html", false, false},
    {"example.jpg", "example.jpg", false, false},
};

}  // namespace

std::span<const MakerFile> makerFiles() { return kMakerFiles; }

}  // namespace tx::player
