#include "share/uninstall.h"

#include <algorithm>
#include <array>

#include "formats/app_info.h"
#include "platform/paths.h"
#include "platform/write_problem.h"

namespace tx::share {

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// The files of a program folder as this program ships it: what stays beside
// the program's own file after it is deleted, named so the user can finish
// the job. The user's own files there are none of ours to name.
constexpr std::array kProgramFolderFiles{
    "tessellix",  "tessellix.exe",    "tessellix-cli", "tessellix-cli.exe", "tx.exe",      "runtime.dll",
    "RozURI32.bin", "rozuri32.bin",   "puzzle.class",  "puzzle.js",         "puzinstruct.html", "example.jpg",
    "linux",      "maker.version"};

std::vector<std::string> companionsLeft(platform::Files& files, const std::string& folder) {
  std::vector<std::string> left;
  for (const auto& entry : files.listDirectory(folder)) {
    if (std::find(kProgramFolderFiles.begin(), kProgramFolderFiles.end(), entry.name) == kProgramFolderFiles.end())
      continue;
    left.push_back(entry.isDirectory ? entry.name + "/" : entry.name);
  }
  std::sort(left.begin(), left.end());
  return left;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

void tellPackageCommand(platform::Platform& platform, const Installation& installation) {
  platform.ui.messageBox(
      std::string(formats::kApplicationTitle) + " was installed by the package \"" + installation.package +
          "\", so the package manager removes it, with its commands, its menu entry and its record of the package:"
          "\r\n\r\n    sudo apt remove " + installation.package +
          "\r\n\r\nNothing has been deleted.",
      kUninstallCaption, Buttons::Ok, Icon::Information);
}

// The installer's uninstaller asks its own question and removes what the
// installer put there; the program ends so that its files are free.
bool startSetupUninstaller(platform::Platform& platform, const Installation& installation) {
  if (platform.shell.startProgram(installation.uninstaller)) return true;
  platform.ui.messageBox("The uninstaller " + installation.uninstaller +
                             " could not be started.  Nothing has been deleted.  Remove " + formats::kApplicationTitle +
                             " from Settings, Apps.",
                         kUninstallCaption, Buttons::Ok, Icon::Stop);
  return false;
}

// The program's own file alone, as a copy outside any package is removed.
void deleteProgramFile(platform::Platform& platform, const std::string& program) {
  auto& files = platform.files;
  const std::string folder = paths::folderPart(program);
  if (!files.deleteFile(program)) {
    std::string why = platform::describeWriteProblem(platform::writeProblemOf(folder), folder);
#ifdef _WIN32
    // A folder that takes changes leaves one cause: Windows keeps the file
    // of a running program from being deleted.
    if (why.empty()) why = "Windows keeps a running program's file; delete it once the program has ended";
#endif
    platform.ui.messageBox(std::string(formats::kApplicationTitle) + " could not be removed: " + program +
                               " could not be deleted" + (why.empty() ? "" : ": " + why) +
                               ".  Nothing has been deleted.",
                           formats::kApplicationTitle, Buttons::Ok, Icon::Plain);
    return;
  }
  std::string text = std::string(formats::kApplicationTitle) + " has been removed.\r\n\r\nDeleted: " + program;
  if (const auto left = companionsLeft(files, folder); !left.empty())
    text += "\r\n\r\nLeft in " + folder + ", the files that came with it: " + joined(left) +
            ".  Delete them to remove the rest of " + formats::kApplicationTitle + ".";
  text += "\r\n\r\nThe puzzles you made stay where they are.";
  platform.ui.messageBox(text, formats::kApplicationTitle, Buttons::Ok, Icon::Plain);
}

}  // namespace

bool uninstall(platform::Platform& platform, const SystemPlaces& places) {
  const std::string program = platform.files.programFile();
  const Installation installation = installationOf(platform.files, program, places);
  switch (installation.by) {
    case InstalledBy::DebianPackage:
      tellPackageCommand(platform, installation);
      return false;
    case InstalledBy::WindowsSetup:
      return startSetupUninstaller(platform, installation);
    case InstalledBy::Nobody:
      break;
  }
  if (platform.ui.messageBox("Are you sure you want to uninstall Tessellix?", "Uninstall Tessellix?", Buttons::YesNo,
                             Icon::Plain) != Answer::Yes)
    return false;
  deleteProgramFile(platform, program);
  return true;
}

}  // namespace tx::share
