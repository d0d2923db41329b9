/*
 * Loads a puzzle from its container file. The first member is read as the page that gives the
 * settings; the picture member is hashed and decoded through a PuzzlePictureSource. Optional
 * members are looked up by file name, and a missing or unreadable one becomes a warning rather
 * than an error. Container, page and picture failures become a PuzzleError of the matching kind.
 * sessionSetupFor then moves the loaded pictures into a SessionSetup and empties the
 * LoadedPuzzle's picture.
 */
#include "play/puzzle.h"

#include <string_view>

#include "puzzle/container.h"
#include "image/detail.h"
#include "formats/picture_header.h"
#include "formats/puzzle_rules.h"
#include "puzzle/text.h"

namespace tx::player {

namespace {

std::optional<Image> optionalPicture(const Container& container, const std::string& name, const char* role,
                                     Size box, std::vector<std::string>& warnings) {
  // An empty name means the setting was not given, so no warning is added.
  if (name.empty()) return std::nullopt;
  const Member* member = findMemberByFileName(container.members(), name);
  if (!member) {
    warnings.push_back(std::string("the ") + role + " \"" + name + "\" is not in the puzzle; it is left out");
    return std::nullopt;
  }
  try {
    return decodePicture(container.read(*member), box);
  } catch (const std::exception& e) {
    warnings.push_back(std::string("the ") + role + " \"" + name + "\" is left out: " + e.what());
    return std::nullopt;
  }
}

// FNV-1a of the source's bytes after `hash`, read a part at a time.
std::uint64_t fnv1aOf(PictureSource& source, std::uint64_t hash) {
  // A 1 MiB buffer (1 << 20 bytes) is reused for every part, so the picture is never held whole.
  std::vector<std::uint8_t> part(std::size_t{1} << 20);
  for (std::int64_t at = 0; at < source.size();) {
    const std::size_t got = source.read(at, part);
    if (got == 0) break;  // cannot happen: the container throws on a short read
    hash = formats::fnv1a64(std::string_view(reinterpret_cast<const char*>(part.data()), got), hash);
    at += static_cast<std::int64_t>(got);
  }
  return hash;
}

}  // namespace

LoadedPuzzle loadPuzzle(const std::string& containerPath, Size box) {
  using Kind = PuzzleError::Kind;
  LoadedPuzzle puzzle;
  try {
    Container container(containerPath);
    const std::vector<Member>& members = container.members();
    // The page is the container's first member.
    std::vector<std::uint8_t> pageBytes = container.read(members.front());
    std::string_view page(reinterpret_cast<const char*>(pageBytes.data()), pageBytes.size());
    try {
      puzzle.settings = settingsFromPage(page);
    } catch (const PageError& e) {
      throw PuzzleError(Kind::Page, e.what());
    }
    const PuzzleSettings& s = puzzle.settings;

    const Member* pictureMember = findMemberByFileName(members, s.picture);
    if (!pictureMember) throw PuzzleError(Kind::MissingPicture, "the picture \"" + s.picture + "\" is not in the puzzle");
    // The picture is read from the file as it is needed, never held whole
    // beside its decoded pixels (see decodePicture).
    const std::atomic<bool> readOn{false};
    PuzzlePictureSource picture(containerPath, *pictureMember, readOn);
    // The page's hash seeds the picture's hash, so the key covers the page's bytes followed by the
    // picture's.
    puzzle.progressKey = fnv1aOf(picture, formats::fnv1a64(page));
    // pictureSize stays empty unless the header can be read and is playable.
    if (auto header = readHeader(picture))
      if (formats::headerPlayable(*header))
        puzzle.pictureSize = {static_cast<int>(header->width), static_cast<int>(header->height)};
    try {
      puzzle.picture = decodePicture(picture, box);
    } catch (const DecodeError& e) {
      throw PuzzleError(Kind::BadPicture, "the picture \"" + s.picture + "\" cannot be shown: " + e.what());
    }
    // The seed comes only from the text cutSeedText builds from the settings, not from the
    // picture's bytes.
    puzzle.seed = formats::fnv1a64(
        formats::cutSeedText(s.picture, s.columns, s.rows, s.appletWidth, s.appletHeight));
    puzzle.containerPath = containerPath;
    puzzle.pictureMember = *pictureMember;

    puzzle.opening = optionalPicture(container, s.opening, "opening picture", box, puzzle.warnings);
    // The completion value is either a web address or a picture, never both.
    if (isWebAddress(s.completion))
      puzzle.webAddress = browserAddress(s.completion);
    else
      puzzle.completion = optionalPicture(container, s.completion, "completion picture", box, puzzle.warnings);
    if (!s.sound.empty()) {
      // A sound that is found is read whole into memory.
      if (const Member* sound = findMemberByFileName(members, s.sound))
        puzzle.sound = container.read(*sound);
      else
        puzzle.warnings.push_back("the sound \"" + s.sound + "\" is not in the puzzle; it is left out");
    }
  } catch (const ContainerError& e) {
    // Every ContainerError raised in the body, including one from the PuzzlePictureSource
    // constructor, becomes Kind::Container.
    throw PuzzleError(Kind::Container, e.what());
  }
  return puzzle;
}

std::optional<Size> detailSizeFor(const LoadedPuzzle& puzzle, Size board) {
  // Without a container path, the picture cannot be read again for a detail copy.
  if (puzzle.containerPath.empty()) return std::nullopt;
  return detailSize(puzzle.pictureSize, board);
}

SessionSetup sessionSetupFor(LoadedPuzzle& puzzle, Size window, std::string progressPath) {
  SessionSetup setup;
  // With grow false, a picture smaller than the window keeps its size.
  const Size board = fitInto(puzzle.picture.width, puzzle.picture.height, window.width, window.height, false);
  setup.picture = resized(puzzle.picture, board.width, board.height);
  // The full-size decoded picture is released once the fitted copy exists.
  puzzle.picture = Image();
  setup.viewWidth = window.width;
  setup.viewHeight = window.height;
  setup.columns = puzzle.settings.columns;
  setup.rows = puzzle.settings.rows;
  setup.seed = puzzle.seed;
  setup.thumbnails = puzzle.settings.thumbnails;
  setup.prescramble = puzzle.settings.prescramble;
  setup.opening = std::move(puzzle.opening);
  setup.completion = std::move(puzzle.completion);
  setup.webAddress = puzzle.webAddress;
  setup.progressPath = std::move(progressPath);
  setup.progressKey = puzzle.progressKey;
  return setup;
}

}  // namespace tx::player
