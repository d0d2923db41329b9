#pragma once
// The command that runs once the archive is unpacked. It is split into an
// argument vector here and started directly, never through a shell.
#include <string>
#include <vector>

namespace tx::sfxstub {

// Splits at blanks and tabs; double quotes group a part with blanks in it
// ("" inside quotes stands for one quote).
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// Runs argv[0] with `folder` as its working folder and waits for it. A
// program that is a file in `folder` is made executable and run from there;
// any other name is looked up on PATH. Returns its exit status, or 128 + the
// signal that ended it. Throws SfxError when it cannot be started.
int runCommand(const std::string& folder, const std::vector<std::string>& argv);

}  // namespace tx::sfxstub
