// The Windows programs as files: 64-bit PE programs of the GUI subsystem
// that stand alone (no C++ runtime, thread or zlib DLL beside them), each
// carrying the jigsaw-piece icon and the manifest.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/temp_dir.h"

namespace {

using tx::testing::readFile;

std::uint32_t le(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return v;
}

// The bytes of the icon file's image of `size` pixels.
std::string iconImage(const std::string& icon, int size) {
  for (std::uint32_t i = 0; i < le(icon, 4, 2); ++i) {
    const std::size_t entry = 6 + 16 * i;
    if (static_cast<unsigned char>(icon.at(entry)) == size) return icon.substr(le(icon, entry + 12, 4), le(icon, entry + 8, 4));
  }
  return {};
}

TEST(WindowsProgramFiles, AreStandaloneGuiProgramsWithTheIconAndTheManifest) {
  const std::string icon = readFile(TX_ICON_FILE);
  const std::string image32 = iconImage(icon, 32);
  ASSERT_GT(image32.size(), 32u * 32 * 4) << "the drawn icon has a 32-pixel image";
  for (const char* name : {"RozURI32.bin", "runtime.dll"}) {
    SCOPED_TRACE(name);
    const std::string program = readFile(std::string(TX_PROGRAM_DIR) + "/" + name);
    ASSERT_EQ(program.substr(0, 2), "MZ");
    const std::size_t pe = le(program, 0x3C, 4);
    ASSERT_EQ(program.substr(pe, 4), std::string("PE\0\0", 4));
    EXPECT_EQ(le(program, pe + 4, 2), 0x8664u) << "x86-64";
    EXPECT_EQ(le(program, pe + 24, 2), 0x20Bu) << "PE32+";
    EXPECT_EQ(le(program, pe + 24 + 68, 2), 2u) << "the GUI subsystem: no console window";
    for (const char* dll : {"libstdc++", "libwinpthread", "libgcc_s", "zlib1.dll"})
      EXPECT_EQ(program.find(dll), std::string::npos) << "needs " << dll;
    EXPECT_NE(program.find(image32), std::string::npos) << "the icon";
    EXPECT_NE(program.find("level=\"asInvoker\""), std::string::npos) << "the manifest";
  }
  EXPECT_NE(readFile(std::string(TX_PROGRAM_DIR) + "/runtime.dll").find("<dpiAware"), std::string::npos);
}

}  // namespace
