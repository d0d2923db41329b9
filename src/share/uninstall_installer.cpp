#include "share/uninstall_installer.h"

#include <string_view>

#include "platform/paths.h"

namespace tx::share {

namespace {

// dpkg's record of each installed package: "<name>[:<arch>].list" in this
// folder, one installed path a line ("/usr/lib/tessellix/tessellix").
constexpr std::string_view kDpkgInfo = "var/lib/dpkg/info/";
constexpr std::string_view kListSuffix = ".list";

std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool listsPath(const std::vector<std::uint8_t>& list, std::string_view wanted) {
  const std::string_view text(reinterpret_cast<const char*>(list.data()), list.size());
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(start, end - start) == wanted) return true;
    start = end + 1;
  }
  return false;
}

// The package whose list names the program, by either of its paths (the one
// the system reports and the one its links lead to); empty when none does.
std::string debianPackageOf(platform::Files& files, const std::string& programFile, const SystemPlaces& places) {
  const std::string root = withSlash(places.root);
  // The paths as dpkg writes them: from the system's root, "/" first.
  std::vector<std::string> wanted;
  for (const std::string& path : {programFile, files.resolveLinks(programFile)}) {
    if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0) continue;
    wanted.push_back("/" + path.substr(root.size()));
  }
  if (wanted.empty()) return {};
  const std::string info = root + std::string(kDpkgInfo);
  for (const auto& entry : files.listDirectory(info)) {
    const std::string& name = entry.name;
    if (entry.isDirectory || name.size() <= kListSuffix.size() ||
        name.compare(name.size() - kListSuffix.size(), kListSuffix.size(), kListSuffix) != 0)
      continue;
    std::vector<std::uint8_t> list;
    try {
      list = platform::readWholeFile(files, info + name);
    } catch (const platform::FileError&) {
      continue;
    }
    for (const auto& path : wanted) {
      if (!listsPath(list, path)) continue;
      const std::string package = name.substr(0, name.size() - kListSuffix.size());
      return package.substr(0, package.find(':'));
    }
  }
  return {};
}

}  // namespace

Installation installationOf(platform::Files& files, const std::string& programFile, const SystemPlaces& places) {
  if (programFile.empty()) return {};
  const std::string uninstaller = paths::folderPart(programFile) + kSetupUninstaller;
  if (files.fileExists(uninstaller)) return {InstalledBy::WindowsSetup, {}, uninstaller};
  if (std::string package = debianPackageOf(files, programFile, places); !package.empty())
    return {InstalledBy::DebianPackage, std::move(package), {}};
  return {};
}

}  // namespace tx::share
