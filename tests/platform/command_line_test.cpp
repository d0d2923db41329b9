#include <gtest/gtest.h>

#include "platform/process.h"

namespace tx::platform {
namespace {

// Each argument as CommandLineToArgvW and the C runtime must read it back.
TEST(WindowsCommandLine, QuotesOnlyWhatNeedsItAndEscapesBackslashesBeforeQuotes) {
  const struct {
    std::vector<std::string> argv;
    const char* line;
  } cases[] = {
      {{"C:\\p\\tx.exe", "plain"}, "C:\\p\\tx.exe plain"},
      {{"C:\\Program Files\\tx.exe"}, "\"C:\\Program Files\\tx.exe\""},
      {{"a", ""}, "a \"\""},
      {{"a", "say \"hi\""}, "a \"say \\\"hi\\\"\""},
      // Backslashes stay single unless a quote (of the text, or the closing one) follows them.
      {{"a", "C:\\dir with space\\"}, "a \"C:\\dir with space\\\\\""},
      {{"a", "x\\\\\"y"}, "a \"x\\\\\\\\\\\"y\""},
      {{"a", "\\\\server\\share"}, "a \\\\server\\share"},
      {{"a", "tab\there"}, "a \"tab\there\""},
      {{"a", "ünï cødé"}, "a \"ünï cødé\""},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsCommandLine(c.argv), c.line) << c.line;
}

}  // namespace
}  // namespace tx::platform
