#pragma once
// Everything a puzzle program carries, read from its own file: the settings
// from the page (the first member), the picture, and the optional opening
// picture, completion picture and sound, each found by its file name.
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "puzzle/container.h"
#include "image/detail.h"
#include "image/image.h"
#include "play/session.h"
#include "puzzle/page.h"

namespace tx::player {

// Why a puzzle cannot be played; the exit status tells the kinds apart.
class PuzzleError : public std::runtime_error {
 public:
  enum class Kind { Container = 2, Page = 3, MissingPicture = 4, BadPicture = 5 };
  PuzzleError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }
  int exitStatus() const { return static_cast<int>(kind_); }

 private:
  Kind kind_;
};

struct LoadedPuzzle {
  PuzzleSettings settings;
  Image picture;
  Size pictureSize;                        // as stored, from its header (empty when unknown)
  std::string containerPath;               // where the picture is read again for the detail copy
  Member pictureMember;
  std::optional<Image> opening;
  std::optional<Image> completion;
  std::string webAddress;               // the completion value when it is a web address
  std::vector<std::uint8_t> sound;      // empty when there is none
  std::uint64_t seed = 0;               // of the cut: the same in every player of the puzzle
  std::uint64_t progressKey = 0;        // FNV-1a of the page's bytes followed by the picture's
  std::vector<std::string> warnings;    // optional parts that were left out, and why
};

// Reads the puzzle from a puzzle program file; throws PuzzleError.
// `containerPath` is UTF-8. The pictures may come out reduced for a window
// of `box` (see decodePicture).
LoadedPuzzle loadPuzzle(const std::string& containerPath, Size box = {});

// What a session plays of a loaded puzzle in a window of `window`: the
// picture fitted into it (never enlarged) as the board, the settings, and
// where the game is kept. The pictures move out of `puzzle`.
SessionSetup sessionSetupFor(LoadedPuzzle& puzzle, Size window, std::string progressPath);

// The detail copy's size for a puzzle played on a board of `board` size;
// nullopt when the board shows the picture whole already.
std::optional<Size> detailSizeFor(const LoadedPuzzle& puzzle, Size board);

// Reads the puzzle's picture again, from its file, a part at a time. Once
// `stop` is set it reads nothing more, so that a decode still running when
// the window closes ends soon (with a picture cut short, which nobody sees).
class PuzzlePictureSource : public PictureSource {
 public:
  // Throws ContainerError when the file cannot be read.
  PuzzlePictureSource(const std::string& containerPath, const Member& picture, const std::atomic<bool>& stop)
      : container_(containerPath), member_(picture), stop_(stop) {}
  std::int64_t size() const override { return member_.size(); }
  std::size_t read(std::int64_t offset, std::span<std::uint8_t> into) override {
    return stop_ ? 0 : container_.readPart(member_, offset, into);
  }
  bool stopped() const override { return stop_; }

 private:
  Container container_;
  Member member_;
  const std::atomic<bool>& stop_;
};

using formats::browserAddress;

}  // namespace tx::player
