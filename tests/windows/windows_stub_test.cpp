// The Windows RozURI32.bin with a block and an archive appended, run under
// Wine as a friend would run Cat.exe: it unpacks into a private folder in
// %TEMP%, runs puzzle.exe from there, passes on its status and removes the
// folder. Damage gives one message and a failing status, and nothing is
// written outside that folder. The stub's test channel (TX_SFX_MESSAGES)
// puts its messages in a file instead of a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "formats/damaged_puzzle.h"
#include "sfxstub/sfx_fixture.h"
#include "support/temp_dir.h"
#include "windows/wine.h"

namespace tx::sfxstub {
namespace {

namespace fs = std::filesystem;
using testing::BlockFields;
using testing::FixtureMember;
using tx::testing::readFile;
using tx::testing::TempDir;
using tx::testing::winePath;
using tx::testing::writeFile;

const std::string& stubBytes() {
  static const std::string bytes = readFile(TX_PROGRAM_DIR "/RozURI32.bin");
  return bytes;
}
const std::string& probeBytes() {
  static const std::string bytes = readFile(TX_WINDOWS_TEST_DIR "/probe.exe");
  return bytes;
}

// Collects the folder's file names sorted, so two listings compare equal whatever order the
// filesystem returns them in.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Splits on '\n' and keeps only lines that end in one: "a\nb" gives {"a"}, and an empty string
// gives no lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) out.push_back(text.substr(at, end - at));
  return out;
}

class WindowsStub : public ::testing::Test {
 protected:
  // Both executables must start with "MZ" before any run, and the Wine temp folder is listed here
  // so that TearDown can tell whether a run left anything behind.
  void SetUp() override {
    ASSERT_EQ(stubBytes().substr(0, 2), "MZ") << "no Windows stub at " TX_PROGRAM_DIR;
    ASSERT_EQ(probeBytes().substr(0, 2), "MZ");
    tempBefore_ = entries(tmp());
  }
  void TearDown() override {
    EXPECT_EQ(entries(tmp()), tempBefore_) << "something was left in the temporary folder";
  }
  static fs::path tmp() { return tx::testing::wineTempFolder(); }
  std::string program() const { return dir_.file("Cat.exe"); }
  std::string marker() const { return dir_.file("marker.txt"); }
  std::string messages() const { return readFile(dir_.file("messages.txt")); }

  // Writes the bytes as Cat.exe in this test's own folder, runs it with that folder as the working
  // directory, and gives the marker and messages paths in Wine's form.
  int run(const std::string& bytes, const std::vector<std::string>& args = {}) {
    writeFile(program(), bytes);
    return tx::testing::runUnderWine(program(), args,
                                     {"TX_MARKER=" + winePath(marker()), "TX_SFX_MESSAGES=" + winePath(dir_.file("messages.txt"))},
                                     dir_.path().string())
        .status;
  }

  TempDir dir_;
  std::vector<std::string> tempBefore_;
};

// Status 3 is the probe's own exit status, which the stub is expected to pass on unchanged.
TEST_F(WindowsStub, UnpacksRunsPuzzleExeFromAPrivateFolderAndRemovesItAfterwards) {
  EXPECT_EQ(run(testing::sfxFile(stubBytes(), BlockFields{}, {{"puzzle.exe", probeBytes()}, {"example.jpg", "jpeg"}}),
                {"extra", "two words"}),
            3);
  EXPECT_EQ(messages(), "");
  // From these expectations, the probe's report is its working folder, then its arguments, then
  // the folder's sorted entries.
  const auto report = lines(readFile(marker()));
  ASSERT_EQ(report.size(), 4u) << readFile(marker());
  EXPECT_NE(report[0].find("\\Temp\\puzzle-"), std::string::npos) << report[0];
  // Each argument is followed by '|', so "two words" arriving as one argument shows that quoting
  // survived.
  EXPECT_EQ(report[1], "extra|two words|");
  EXPECT_EQ(std::vector<std::string>(report.begin() + 2, report.end()), (std::vector<std::string>{"example.jpg", "puzzle.exe"}));
}

TEST_F(WindowsStub, ExtractsIntoTheDefaultPathAndLeavesItThere) {
  BlockFields block;
  // A backslash path in Wine's form: the check below reads the same file through the host path
  // with forward slashes.
  block.defaultPath = winePath(dir_.file("out\\deeper"));
  EXPECT_EQ(run(testing::sfxFile(stubBytes(), block, {{"puzzle.exe", probeBytes()}})), 3);
  EXPECT_EQ(lines(readFile(marker())).at(0), block.defaultPath);
  EXPECT_EQ(readFile(dir_.file("out/deeper/puzzle.exe")), probeBytes());
}

TEST_F(WindowsStub, ADamagedProgramGivesOneMessageAndWritesNothingOutside) {
  const std::string good = testing::sfxFile(stubBytes(), BlockFields{}, {{"puzzle.exe", probeBytes()}});
  const fs::path driveC = fs::path(TX_WINEPREFIX) / "drive_c";
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    const char* message;
    bool damaged = true;  // the file itself: explained in plain words first
  };
  // Cutting 30 bytes from the end removes the archive's end record, while cutting 4000 bytes past
  // the stub stops inside the member data; an empty expected message matches any text, because
  // find("") returns 0.
  const Case cases[] = {
      {"truncated", [&] { return good.substr(0, good.size() - 30); }, "end record is missing"},
      {"cut inside the data", [&] { return good.substr(0, stubBytes().size() + 4000); }, ""},
      {"bad CRC", [] { return testing::sfxFile(stubBytes(), BlockFields{}, {{"puzzle.exe", probeBytes(), true, 0xDEADBEEFu}}); }, "CRC mismatch"},
      {"puzzle.exe missing", [] { return testing::sfxFile(stubBytes(), BlockFields{}, {{"other.exe", probeBytes()}}); }, "cannot run \"puzzle.exe\""},
      {"no block", [] { return stubBytes() + testing::zipArchive({{"puzzle.exe", probeBytes()}}, stubBytes().size()); }, "block"},
      {"..\\x", [] { return testing::sfxFile(stubBytes(), BlockFields{}, {{"puzzle.exe", probeBytes()}, {"..\\x", "escaped"}}); }, "refused member \"..\\x\"", false},
      {"C:\\x", [] { return testing::sfxFile(stubBytes(), BlockFields{}, {{"C:\\x", "escaped"}, {"puzzle.exe", probeBytes()}}); }, "refused member \"C:\\x\"", false},
  };
  // The messages file is removed before each case so that a message from the previous case cannot
  // be counted again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_.file("messages.txt"));
    EXPECT_EQ(run(c.bytes()), 1);
    const auto shown = lines(messages());
    ASSERT_EQ(shown.size(), 1u) << messages();
    // The box's two lines, joined by " | " in the test channel.
    const std::string first = c.damaged ? std::string(formats::kDamagedPuzzleText) : "This puzzle cannot be unpacked:";
    // rfind with a start of 0 can only match at position 0, so this is a prefix check on the
    // message's first part.
    EXPECT_EQ(shown[0].rfind("error: " + first + " | ", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find(c.message), std::string::npos) << shown[0];
    EXPECT_FALSE(fs::exists(marker())) << "a program ran";
    // A member named "..\x" or "C:\x" that escaped the private folder would land in drive_c or in
    // the temp folder, so both places are checked.
    EXPECT_FALSE(fs::exists(driveC / "x"));
    EXPECT_FALSE(fs::exists(tmp() / "x"));
    // Comparing the temp listing inside the loop catches a folder left by one case before the next
    // case runs.
    EXPECT_EQ(entries(tmp()), tempBefore_);
  }
}

TEST_F(WindowsStub, WithoutAutoExtractItAsksAndANoExtractsNothing) {
  BlockFields block;
  // With these flags the stub shows the info title and text first and then asks before extracting.
  block.flags = 0x0C;
  block.infoTitle = "A puzzle";
  block.infoText = "for you";
  // The test expects the question to be answered no, so the run ends with status 1 and the probe
  // never runs.
  EXPECT_EQ(run(testing::sfxFile(stubBytes(), block, {{"puzzle.exe", probeBytes()}})), 1);
  const auto shown = lines(messages());
  // The information box gives three lines in the test channel, the title, an empty line and the
  // text, and the question gives one more.
  ASSERT_EQ(shown.size(), 4u) << messages();
  EXPECT_EQ(shown[0], "information: A puzzle");
  EXPECT_EQ(shown[1], "");
  EXPECT_EQ(shown[2], "for you");
  EXPECT_EQ(shown[3].rfind("question: Extract 1 file to a new folder in ", 0), 0u) << shown[2];
  EXPECT_FALSE(fs::exists(marker()));
}

}  // namespace
}  // namespace tx::sfxstub
