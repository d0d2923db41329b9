/*
 * Lays out the maker carried by a container in a folder and reports how it went. The first
 * MakerFile is the maker: it must be carried and start with this system's program magic. Next,
 * every folder of the lay-out must not be a link. A stamp naming a newer version keeps what is
 * there. Otherwise each carried file whose bytes differ is written, all laid-out files are read
 * back, and the stamp is written last. Removing the stamp before the first write makes an
 * interrupted lay-out redo itself next time.
 */
#include "puzzle/maker_layout.h"

#include <algorithm>
#include <optional>

#include "system/small_files.h"

namespace tx::player {

namespace {

std::string targetPath(const std::string& folder, std::string_view target) {
  std::string path = joinPath(folder, target);
  // Only the part after `folder` gets this system's separator, so the folder as given stays
  // untouched: "linux/tx.exe" becomes linux, separator, tx.exe.
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(folder.size()), path.end(), '/', kPathSeparator);
  return path;
}

// A version number's parts; nullopt when the text is not one.
std::optional<std::vector<long>> versionParts(std::string_view text) {
  std::vector<long> parts;
  long part = 0;
  bool digits = false;
  for (char c : text) {
    // A part that has reached 100000000 fails this test on its next digit and falls through to
    // refusal, so parts cannot overflow. "1.2" gives {1, 2}, while "1..2" and "1." are refused.
    if (c >= '0' && c <= '9' && part < 100000000) {
      part = part * 10 + (c - '0');
      digits = true;
    } else if (c == '.' && digits) {
      parts.push_back(part);
      part = 0;
      digits = false;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  parts.push_back(part);
  return parts;
}

// The version a stamp names; nullopt when there is none or it is not one.
std::optional<std::string> stampedVersion(const std::string& stamp) {
  std::optional<std::string> text = readSmallFile(stamp, 64);
  if (!text) return std::nullopt;
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  if (!versionParts(*text)) return std::nullopt;
  return text;
}

// The bytes of one file of the lay-out, from the container; nullopt when the
// puzzle does not carry it.
std::optional<std::vector<std::uint8_t>> carried(const Container& container, std::string_view member) {
  // An empty member means the player: the container's head, from 0 up to the first member's start.
  if (member.empty()) return container.read(Member{"", 0, container.members().front().start});
  const Member* found = findMemberByFileName(container.members(), member);
  if (!found) return std::nullopt;
  return container.read(*found);
}

bool holds(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::optional<std::string> there = readSmallFile(path, bytes.size());
  // Reads at most as many bytes as expected, then requires the same length and the same bytes.
  return there && there->size() == bytes.size() &&
         std::equal(bytes.begin(), bytes.end(), there->begin(),
                    [](std::uint8_t byte, char c) { return byte == static_cast<std::uint8_t>(c); });
}

}  // namespace

std::string makerFolder(const std::string& dataFolder) { return joinPath(dataFolder, "maker"); }

int compareVersions(std::string_view a, std::string_view b) {
  // Text that is not a version counts as no parts, which compares equal to "0". For example,
  // "0.10" against "0.9" gives 10 > 9, so 1, and "1" against "1.0" gives 0.
  const std::vector<long> left = versionParts(a).value_or(std::vector<long>{});
  const std::vector<long> right = versionParts(b).value_or(std::vector<long>{});
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const long x = i < left.size() ? left[i] : 0, y = i < right.size() ? right[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::string fileNotFoundText(const std::string& path) {
  return "File: " + path + ", cannot be found.  This puzzle does not carry it.";
}

MakerLayout layOutMaker(const Container& container, const std::string& folder, std::string_view version) {
  using Outcome = MakerLayout::Outcome;
  MakerLayout layout;
  const std::span<const MakerFile> files = makerFiles();
  const MakerFile& maker = files.front();
  const std::optional<std::vector<std::uint8_t>> makerBytes = carried(container, maker.member);
  if (!makerBytes) {
    layout.outcome = Outcome::NotCarried;
    layout.missing.push_back(targetPath(folder, maker.target));
    return layout;
  }
  if (!std::string_view(reinterpret_cast<const char*>(makerBytes->data()), makerBytes->size())
           .starts_with(kMakerProgramMagic)) {
    layout.outcome = Outcome::OtherSystem;
    return layout;
  }

  // Nothing is read, written or started through a folder that is a link.
  std::vector<std::string> folders = {folder};
  // Collects each distinct folder below `folder` that a target lies in; on Linux that is the linux
  // folder.
  for (const MakerFile& file : files) {
    const std::string parent = parentFolder(targetPath(folder, file.target));
    if (parent.size() > folder.size() && std::find(folders.begin(), folders.end(), parent) == folders.end())
      folders.push_back(parent);
  }
  for (const std::string& inLayout : folders) {
    // The outcome stays Failed (the default) with the problem set.
    if (isLink(inLayout)) {
      layout.problem = inLayout + " is a link to another folder, which is left as it is";
      return layout;
    }
  }

  const std::string stamp = joinPath(folder, kMakerStamp);
  const std::optional<std::string> there = stampedVersion(stamp);
  layout.program = targetPath(folder, maker.target);
  // Only a strictly newer stamp stops here; an equal one still goes on to repair differing files.
  if (there && compareVersions(*there, version) > 0) {
    layout.outcome = Outcome::NewerKept;
    return layout;
  }

  // Write what differs; the stamp goes before the first change, so that an
  // interrupted lay-out is not taken for a whole one.
  std::vector<const MakerFile*> laidOut;
  for (const MakerFile& file : files) {
    const std::string target = targetPath(folder, file.target);
    const std::optional<std::vector<std::uint8_t>> bytes = carried(container, file.member);
    // A missing optional file is skipped silently; a missing needed one is recorded, and the
    // lay-out goes on.
    if (!bytes) {
      if (file.needed) layout.missing.push_back(target);
      continue;
    }
    laidOut.push_back(&file);
    // Files already holding the carried bytes are neither written nor counted.
    if (holds(target, *bytes)) continue;
    // The stamp is removed once, just before the first write.
    if (layout.written++ == 0) removeFile(stamp);
    createFolders(parentFolder(target));
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // On failure, replaceWholeFile has filled `problem`, and the outcome stays Failed.
    if (!replaceWholeFile(target, text, layout.problem, file.program ? FileAccess::Program : FileAccess::Everyone))
      return layout;
  }
  // Every file reads back as it was carried.
  for (const MakerFile* file : laidOut) {
    const std::string target = targetPath(folder, file->target);
    // Each file's bytes are read from the container again for this comparison.
    if (!holds(target, *carried(container, file->member))) {
      layout.problem = target + " does not read back as it was written";
      return layout;
    }
  }
  // The stamp is written when files changed or when it is missing or names another version. For
  // example, a stamp of "1.2" with version "1.3" and nothing written is still replaced.
  if ((layout.written > 0 || !there || *there != version) &&
      !replaceWholeFile(stamp, std::string(version) + "\n", layout.problem, FileAccess::Everyone))
    return layout;
  layout.outcome = Outcome::LaidOut;
  return layout;
}

}  // namespace tx::player
