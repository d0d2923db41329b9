// The command after extraction: split into an argument vector, started
// without a shell from the extraction folder, its status passed on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "command.h"
#include "sfx_error.h"
#include "support/temp_dir.h"

namespace tx::sfxstub {
namespace {

using tx::testing::readFile;
using tx::testing::TempDir;
using tx::testing::writeFile;
using Args = std::vector<std::string>;

TEST(SfxCommand, SplitsAtBlanksAndKeepsQuotedParts) {
  const std::pair<const char*, Args> cases[] = {
      {"puzzle.exe", {"puzzle.exe"}},
      {"", {}},
      {"   \t ", {}},
      {"  puzzle.exe   -a\tb ", {"puzzle.exe", "-a", "b"}},
      {"puzzle.exe \"two words\" x\"y z\"", {"puzzle.exe", "two words", "xy z"}},
      {"p \"\" q", {"p", "", "q"}},
      {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
      {"p 'a b' $HOME;rm", {"p", "'a", "b'", "$HOME;rm"}},
      {"p \"unclosed part", {"p", "unclosed part"}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(splitCommandLine(line), expected) << line;
}

TEST(SfxCommand, RunsTheUnpackedProgramInItsFolderAndPassesOnItsStatus) {
  TempDir dir;
  // Written without execute rights, as extraction leaves it.
  writeFile(dir.file("puzzle.exe"), std::string("#!/bin/sh\npwd > marker\nprintf '%s|' \"$@\" >> marker\nexit 3\n"));
  ::chmod(dir.file("puzzle.exe").c_str(), 0640);

  EXPECT_EQ(runCommand(dir.path().string(), {"puzzle.exe", "two words", "$HOME;x"}), 3);
  EXPECT_EQ(readFile(dir.file("marker")), dir.path().string() + "\ntwo words|$HOME;x|");
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("puzzle.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST(SfxCommand, StatusesAndFailures) {
  TempDir dir;
  writeFile(dir.file("killed.sh"), std::string("#!/bin/sh\nkill -TERM $$\n"));
  writeFile(dir.file("noscript"), std::string("no interpreter line\n"));
  EXPECT_EQ(runCommand(dir.path().string(), {"killed.sh"}), 128 + 15);
  // A name that is no unpacked file is refused, never looked up on PATH.
  for (const Args& argv : {Args{}, Args{"missing.exe"}, Args{"noscript"}, Args{"../puzzle.exe"}, Args{"sh", "-c", "exit 5"},
                           Args{"/bin/sh", "-c", "exit 5"}})
    EXPECT_THROW(runCommand(dir.path().string(), argv), SfxError) << (argv.empty() ? "(empty)" : argv[0]);
}

}  // namespace
}  // namespace tx::sfxstub
