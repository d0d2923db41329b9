#pragma once
// The command that runs once the archive is unpacked. It is split into an
// argument vector here and started directly, never through a shell, and
// only ever the program that was unpacked: a name that the archive did not
// hold is refused rather than looked up elsewhere.
#include <string>
#include <vector>

namespace tx::sfxstub {

// Splits at blanks and tabs; double quotes group a part with blanks in it
// ("" inside quotes stands for one quote).
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// The full path of the unpacked file in `folder` that `program` names.
// Throws SfxError when `program` leaves the folder or is no file there.
std::string unpackedProgram(const std::string& folder, const std::string& program);

// Runs the unpacked program argv[0] from `folder`, with `folder` as its
// working folder, and waits for it. Returns its exit status (on Linux,
// 128 + the signal that ended it). Throws SfxError when it cannot be started.
// Each system's face implements it.
int runCommand(const std::string& folder, const std::vector<std::string>& argv);

}  // namespace tx::sfxstub
