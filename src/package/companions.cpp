/*
 * Maps a program folder and puzzle system to companion paths, with the Linux files in a "linux/"
 * subfolder, and chooses what Test Puzzle runs.
 */
#include "package/companions.h"

namespace tx::package {

namespace {

std::string companionFolder(const std::string& programFolder, PuzzleSystem system) {
  return system == PuzzleSystem::Linux ? programFolder + "linux/" : programFolder;
}

}  // namespace

CompanionPaths companionPaths(const std::string& programFolder, PuzzleSystem system) {
  const std::string folder = companionFolder(programFolder, system);
  return {folder + "runtime.dll", folder + "rozuri32.bin", folder + "RozURI32.bin", folder + "tx.exe"};
}

ProgramStart testPuzzleStart(const std::string& programFolder, const std::string& container) {
#ifdef _WIN32
  (void)programFolder;
  return {container, {}};
#else
  // Off Windows, the container is passed as an argument to the Linux player instead of being run
  // directly.
  return {companionPaths(programFolder, PuzzleSystem::Linux).player, {container}};
#endif
}

}  // namespace tx::package
