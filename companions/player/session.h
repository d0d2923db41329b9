#pragma once
// One playing of a puzzle, free of any toolkit: the phases (opening picture,
// the whole picture, play, completion), the frame that the window shows,
// and what each mouse or key event changes in it. The window only copies
// the changed part of the frame to the screen.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cut.h"
#include "game.h"
#include "image.h"
#include "scene.h"

namespace tx::player {

enum class Phase { Opening, Preview, Playing, Complete };

struct SessionSetup {
  Image picture;  // already at the window's size
  int columns = 1;
  int rows = 1;
  std::uint64_t seed = 0;
  bool thumbnails = true;
  bool prescramble = false;
  std::optional<Image> opening;     // shown before the puzzle until a click
  std::optional<Image> completion;  // fills the window when the puzzle is done
  std::string webAddress;           // opened when the puzzle is done
};

class Session {
 public:
  explicit Session(SessionSetup setup);

  int width() const { return frame_.width; }
  int height() const { return frame_.height; }
  Phase phase() const { return phase_; }
  const Image& frame() const { return frame_; }
  const Game& game() const { return *game_; }
  const PuzzleCut& cut() const { return *cut_; }
  const Scene& scene() const { return *scene_; }

  // Mouse and key events in window pixels. Each returns the part of the
  // frame that changed (empty when nothing did).
  Rect press(Point point);
  Rect drag(Point point);
  Rect release(Point point);
  Rect thumbnailKey(bool down);

  bool thumbnailShown() const { return thumbnailShown_; }
  // Where the thumbnail button lies; empty when there is none.
  Rect thumbnailButton() const { return button_; }
  Rect thumbnailArea() const { return thumbnailArea_; }

  // The web address to open, handed out once, after completion.
  std::optional<std::string> takeAddressToOpen();

 private:
  Rect whole() const { return {0, 0, frame_.width, frame_.height}; }
  Rect begin();
  Rect showFitted(const Image& picture, bool grow);
  Rect setThumbnail(bool shown);
  void paintOverlays(Rect area);
  Rect repaintPlay(Rect area);
  Rect complete();

  SessionSetup setup_;
  std::unique_ptr<PuzzleCut> cut_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<Scene> scene_;
  Phase phase_ = Phase::Preview;
  Image frame_;
  Image layer_;  // the board without the held piece
  Image thumbnail_, buttonFace_;
  Rect button_, thumbnailArea_;
  bool thumbnailShown_ = false;
  bool thumbnailByButton_ = false;
  bool addressPending_ = false;
};

}  // namespace tx::player
