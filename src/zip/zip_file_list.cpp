// The writer's list of files: stored names made from paths by the path
// settings, exclusion and no-compression patterns, and the expansion of
// FilesList (plain paths checked, wildcards walked through the folders,
// recursively when asked) into the files that one Zip will take.
#include <algorithm>

#include "platform/paths.h"
#include "zip/cp437.h"
#include "zip/wildcard_match.h"
#include "zip/zip_operation.h"
#include "zip/zip_writer.h"

namespace tx::zip {

namespace paths = tx::paths;

namespace {

// "X:" at the start: a Windows drive.
bool hasDrive(const std::string& path) {
#ifdef _WIN32
  return path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
#else
  (void)path;
  return false;
#endif
}

}  // namespace

// ---- stored names and patterns ----

std::string TZADEva::StoredNameOf(const std::string& path) {
  TZipHeaderInfo header;
  setStoredName(header, path);
  return header.StoredName();
}

void TZADEva::setStoredName(TZipHeaderInfo& header, const std::string& nativePath) {
  const std::string path = paths::forwardSlashes(nativePath);
  const bool folderEntry = endsWithSlash(path);
  std::string folder = paths::folderPart(path);
  std::string name = throughCp437(paths::fileNamePart(path));
  if (folderEntry && !storePaths_) {
    // A folder entry without paths is named by its own last component.
    const std::string inner = folder.substr(0, folder.size() - 1);
    folder = paths::fileNamePart(inner) + "/";
    name.clear();
  } else if (!storePaths_) {
    folder.clear();
  } else {
    if (relativePaths_ && !rootDir_.empty() && folder.compare(0, rootDir_.size(), rootDir_) == 0)
      folder.erase(0, rootDir_.size());
    // A drive ("C:", Windows only) and then a leading "/" go unless the
    // full path was asked for.
    if (!relativePaths_ && !storeVolumes_ && hasDrive(folder)) folder.erase(0, 2);
    if (!relativePaths_ && !storeVolumes_ && !folder.empty() && folder.front() == '/') folder.erase(0, 1);
  }
  std::replace(folder.begin(), folder.end(), '/', '\\');
  header.SetFileName(name);
  header.SetDirectory(folder);
}

bool TZADEva::excluded(const std::string& path) const {
  const std::string lowerPath = paths::lowerAZ(paths::forwardSlashes(path));
  const std::string lowerName = paths::lowerAZ(paths::fileNamePart(path));
  return std::any_of(ExcludeList.begin(), ExcludeList.end(), [&](const std::string& pattern) {
    const std::string p = paths::lowerAZ(pattern);
    return wildcardMatch(p, p.find('/') != std::string::npos ? lowerPath : lowerName);
  });
}

bool TZADEva::storedUncompressed(const std::string& fileName) const {
  const std::string lowerName = paths::lowerAZ(fileName);
  return std::any_of(NoCompressList.begin(), NoCompressList.end(),
                     [&](const std::string& pattern) { return wildcardMatch(paths::lowerAZ(pattern), lowerName); });
}

// ---- expanding the file list ----

void TZADEva::expandFilesList(Operation& op) {
  op.totalBytes = op.bytesDone = 0;
  // Freshening needs the archive's directory to know its members.
  if (ZipAction == TZipAction::zaFreshen && files_.fileExists(zipName_)) readDirectory();
  std::vector<std::string> wildcards;
  for (std::size_t i = 0; i < FilesList.size();) {
    std::string& entry = FilesList[i];
    if (endsWithSlash(entry)) {
      ++i;
      continue;
    }
    if (entry.find_first_of(kWildcardCharacters) != std::string::npos) {
      wildcards.push_back(entry);
      FilesList.erase(FilesList.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (paths::folderPart(entry).empty()) entry = rootDir_ + entry;
    bool keep = !excluded(entry);
    if (keep && !files_.fileExists(entry) && !files_.directoryExists(entry)) {
      if (OnNoSuchFile) OnNoSuchFile(*this, entry);
      keep = false;
    }
    if (keep && ZipAction == TZipAction::zaFreshen && !inCurrentDirectory(StoredNameOf(entry))) keep = false;
    if (!keep) {
      FilesList.erase(FilesList.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    op.totalBytes += files_.fileSize(entry).value_or(0);
    ++i;
  }
  for (std::string& spec : wildcards) expandWildcard(op, std::move(spec));
}

bool TZADEva::inCurrentDirectory(const std::string& storedName) const {
  return std::any_of(directory_->begin(), directory_->end(),
                     [&](const TZipHeaderInfo* m) { return paths::sameFileName(m->StoredName(), storedName); });
}

void TZADEva::expandWildcard(Operation& op, std::string nativeSpec) {
  std::string spec = paths::forwardSlashes(nativeSpec);
  bool recurse = Recurse;
  if (!spec.empty() && (spec.front() == '|' || spec.front() == '>')) {
    recurse = spec.front() == '>';
    spec.erase(0, 1);
  }
  std::string folder = paths::folderPart(spec);
  std::string namePattern = paths::lowerAZ(paths::fileNamePart(spec));
  if (namePattern == "*.*") namePattern.resize(1);  // "*": every name, with or without a dot
  if (folder.empty()) folder = rootDir_;

  // Wildcards may stand in folder components too: expand them first.
  // An empty folder is the current one.
  const bool absolute = !folder.empty() && folder.front() == '/';
  std::vector<std::string> folders = {absolute ? std::string("/") : std::string()};
  std::size_t start = absolute ? 1 : 0;
  while (start < folder.size()) {
    const std::size_t end = folder.find('/', start);
    const std::string component = folder.substr(start, end - start);
    start = end + 1;
    std::vector<std::string> next;
    for (const std::string& base : folders) {
      if (component.find_first_of(kWildcardCharacters) == std::string::npos) {
        next.push_back(base + component + "/");
        continue;
      }
      auto entries = files_.listDirectory(base.empty() ? "." : base);
      std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
      for (const auto& entry : entries)
        if (entry.isDirectory && wildcardMatch(paths::lowerAZ(component), paths::lowerAZ(entry.name)))
          next.push_back(base + entry.name + "/");
    }
    folders = std::move(next);
  }
  for (const std::string& f : folders)
    if (files_.directoryExists(f.empty() ? "." : f)) walkFolder(op, f, namePattern, recurse);
}

void TZADEva::walkFolder(Operation& op, const std::string& folder, const std::string& namePattern, bool recurse) {
  auto entries = files_.listDirectory(folder.empty() ? "." : folder);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& entry : entries) {
    if (!entry.isDirectory && wildcardMatch(namePattern, paths::lowerAZ(entry.name))) takeMatchedFile(op, folder + entry.name);
  }
  if (!recurse) return;
  for (const auto& entry : entries) {
    if (!entry.isDirectory) continue;
    const std::string sub = folder + entry.name + "/";
    if (AddDirEntriesOnRecurse) FilesList.push_back(sub);
    walkFolder(op, sub, namePattern, recurse);
  }
}

bool TZADEva::takeMatchedFile(Operation& op, const std::string& path) {
  if (excluded(path) || path == paths::forwardSlashes(zipName_)) return false;
  if (ZipAction == TZipAction::zaFreshen && !inCurrentDirectory(StoredNameOf(path))) return false;
  FilesList.push_back(path);
  op.totalBytes += files_.fileSize(path).value_or(0);
  return true;
}

}  // namespace tx::zip
