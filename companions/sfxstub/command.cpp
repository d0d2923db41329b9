/*
 * Turns the block's command text into arguments and resolves the program to a file that extraction
 * actually wrote inside the folder.
 */
#include "command.h"

#include "extract.h"
#include "sfx_error.h"
#include "stub_files.h"

namespace tx::sfxstub {

// Example: tool "a b" "x""y" "" gives tool, a b, x"y and one empty part, because a quote marks a
// part as started even when nothing follows it.
std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> argv;
  std::string part;
  bool inPart = false;
  bool quoted = false;
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    const char c = commandLine[i];
    if (c == '"') {
      if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
        part += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      inPart = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inPart) argv.push_back(part);
      part.clear();
      inPart = false;
    } else {
      part += c;
      inPart = true;
    }
  }
  if (inPart) argv.push_back(part);
  return argv;
}

std::string unpackedProgram(const std::string& folder, const std::string& program) {
  std::string relative;
  try {
    // The same name check as for members, so a program outside the folder is refused; its error is
    // replaced by one that names the program.
    relative = safeRelativePath(program);
  } catch (const SfxError&) {
    throw SfxError("cannot run \"" + program + "\": it is not a file of the archive");
  }
  const std::string path = joinPath(absolutePath(folder), relative);
  // Only a plain file counts: a folder or a missing name means the archive did not hold the
  // program.
  if (entryKind(path) != EntryKind::File)
    throw damagedFile("cannot run \"" + program + "\": the archive did not hold it");
  return path;
}

}  // namespace tx::sfxstub
