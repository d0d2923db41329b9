#pragma once
// One playing of a puzzle, free of any toolkit: the phases (opening picture,
// the whole picture, play, the solved moment, completion), the view onto the
// table, the keys, the time played, the game kept between runs, and the
// frame that the window shows with what each event changes in it. The
// window copies the changed part of the frame to the screen, hands over
// mouse, wheel, key and size events, and calls tick() when asked to.
//
//   +--------------------------------------+
//   |  view onto the table (pieces, board) |
//   |                                      |
//   +--------------------------------------+
//   | 1:23   placed 4 of 12   F1 help      |  status line
//   +--------------------------------------+
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/cut.h"
#include "formats/puzzle_rules.h"
#include "model/game.h"
#include "image/image.h"
#include "model/keys.h"
#include "puzzle/progress.h"
#include "render/scene.h"
#include "model/view.h"

namespace tx::player {

enum class Phase { Opening, Preview, Playing, Solved, Complete };

struct SessionSetup {
  Image picture;  // the board: the picture at the size it is played at
  int viewWidth = 0;   // the window; 0 x 0 takes the picture's size
  int viewHeight = 0;
  int columns = 1;
  int rows = 1;
  std::uint64_t seed = 0;
  bool thumbnails = true;
  bool prescramble = false;
  std::optional<Image> opening;     // shown before the puzzle until a click
  std::optional<Image> completion;  // fills the window when the puzzle is done
  std::string webAddress;           // opened when the puzzle is done
  std::string progressPath;  // where the host keeps the game (UTF-8); empty: nowhere
  std::optional<std::string> savedGame;  // what the host read there, left by an earlier run
  std::uint64_t progressKey = 0;       // the puzzle's hash, checked in the file
  std::function<double()> clock;       // seconds; a steady clock when empty
};

// How long the solved picture stays before the completion picture or address.
using formats::kSolvedSeconds;
// How long after the last change the game is saved.
using formats::kSaveDelaySeconds;
// One wheel notch or key press zooms by this factor.
using formats::kZoomStep;

// What the file that keeps the game is to hold now. The session says so and
// the host does it to the file (see ProgressFile): the session itself
// touches no file.
struct SaveRequest {
  bool remove = false;  // the puzzle was solved or started over: the file goes
  std::string text;     // otherwise the game as the file's whole text
  bool operator==(const SaveRequest&) const = default;
};

// "m:ss" for a number of seconds.
std::string minutesAndSeconds(double seconds);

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
  const View& view() const { return *view_; }

  // Mouse, wheel and key events in window pixels. Each returns the part of
  // the frame that changed (empty when nothing did).
  Rect press(Point point);
  Rect drag(Point point);
  Rect release(Point point);
  // Positive notches zoom in.
  Rect wheel(Point point, int notches);
  // `key` is a character or kKeyF1.
  Rect key(int key, bool down);
  // The window lost the keyboard: keys held are let go.
  Rect focusLost();
  // The window has a new size: the frame takes it, the table is fitted
  // again into the new view (a zoom is kept as a multiple of the fit) and
  // the board point in the view's middle stays in its middle. The whole
  // frame changes.
  Rect resize(int width, int height);

  // The host calls tick() once secondsUntilTick() have passed (nullopt: no
  // need); it saves the game after a change and ends the solved moment.
  Rect tick();
  std::optional<double> secondsUntilTick() const;
  // Saves the game now (at exit), whatever the delay.
  void saveNow();
  // What the kept game's file is to hold, handed out once after the event
  // that changed it: the game saved (a second after the last change, or by
  // saveNow), or its removal. The latest word stands; nullopt when there is
  // nothing to do, or the game is kept nowhere.
  std::optional<SaveRequest> takeSave();

  bool thumbnailShown() const { return thumbnailShown_; }
  bool helpShown() const { return helpShown_; }
  bool edgesOnly() const { return edgesOnly_; }
  // The labelled preview button; empty when there is none.
  Rect thumbnailButton() const { return phase_ == Phase::Playing ? button_ : Rect{}; }
  Rect thumbnailArea() const { return thumbnailArea_; }
  // Play time so far (frozen once solved).
  double elapsedSeconds() const;
  // What the status line says: the time played, "placed x of N" and the
  // help key while playing; "Solved in m:ss" once solved.
  std::string statusText() const;
  // The part of the window that shows the table.
  Rect viewArea() const { return {0, 0, view_->width(), view_->height()}; }
  // The strip along the bottom of the window that the status line fills.
  Rect statusArea() const { return {0, view_->height(), width(), height() - view_->height()}; }
  // True when this run went on with a saved game.
  bool restored() const { return restored_; }

  // Notes for the user (a saved game that was ignored, and why), handed out once.
  std::vector<std::string> takeNotes();
  // True once after the user asked to make a puzzle of their own (the
  // host lays out and starts the maker the puzzle carries).
  bool takeMakerWanted();
  // The web address to open, handed out once, after completion.
  std::optional<std::string> takeAddressToOpen();

  // The finer copy of the picture, made once the first frame shows: the
  // pieces take it when zoomed in. Returns what changed on the screen.
  Rect refine(DetailPicture detail);
  const DetailPicture* detail() const { return detail_.get(); }

  // Zooms to `scale` screen pixels per board pixel (kept in the view's
  // range) about a window point (tests, benchmarks).
  Rect zoomTo(Point about, double scale);
  // Moves a piece's group to a place and drops it there (tests, benchmarks).
  Rect arrange(int piece, Point position);

 private:
  Rect whole() const { return {0, 0, frame_.width, frame_.height}; }
  double now() const;
  PaintOptions paintOptions() const;
  bool tryRestore();
  Rect begin();
  Rect rebuild();
  void paintLayer(Rect area);
  Rect compose(Rect area);
  void paintOverlays(Rect area);
  Rect showFitted(const Image& picture, bool grow);
  Rect setThumbnail(bool shown);
  Rect act(Action action, bool down);
  Rect zoom(PointF about, double factor);
  Rect viewChanged();
  Rect statusIfChanged();
  Rect dropHeld();
  Rect solved();
  void changed();

  SessionSetup setup_;
  std::unique_ptr<PuzzleCut> cut_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<DetailPicture> detail_;
  std::unique_ptr<View> view_;
  Phase phase_ = Phase::Preview;
  Image frame_;
  Image layer_;  // the frame without the held group and the overlays
  Image thumbnail_;
  Rect button_, thumbnailArea_;
  bool thumbnailShown_ = false;
  bool thumbnailByButton_ = false;
  bool helpShown_ = false;
  bool edgesOnly_ = false;
  bool addressPending_ = false;
  bool makerWanted_ = false;
  bool restored_ = false;
  std::optional<SaveRequest> save_;
  std::optional<Point> panFrom_;
  int restarts_ = 0;
  double playedBefore_ = 0;  // seconds played in earlier runs (or before a restart)
  double playStart_ = 0;     // when this run's play began
  double solvedAt_ = 0;
  double solvedElapsed_ = 0;
  std::optional<double> changedAt_;
  std::string statusShown_;  // the status line's text as last painted
  std::vector<std::string> notes_;
};

}  // namespace tx::player
