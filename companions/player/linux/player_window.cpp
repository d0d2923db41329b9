#include "linux/player_window.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "linux/browser.h"
#include "play/window_title.h"

namespace tx::player {

namespace {

constexpr int kSmallestWidth = 240;
constexpr int kSmallestHeight = 180;
// How often the window looks whether the detail copy is made.
constexpr double kRefinePoll = 0.02;

// This process's own figures for the benchmark: CPU time so far, and the
// peak of its resident memory (VmHWM, which unlike the rusage figure does not
// take over the peak of the process that started it).
double cpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// The session's name for the key of an FLTK key event: the character typed
// (so that "+" and "?" come as themselves), or kKeyF1. A key's release
// types nothing, so it is named by the key itself.
int sessionKey(int event) {
  if (Fl::event_key() == FL_F + 1) return kKeyF1;
  if (event != FL_KEYUP && Fl::event_length() == 1) return static_cast<unsigned char>(Fl::event_text()[0]);
  const int key = Fl::event_key();
  return key > 0 && key < 128 ? key : 0;
}

}  // namespace

PlayerWindow::PlayerWindow(Session& session, const std::string& title, TestHooks& hooks, ProgressFile& progressFile,
                           std::chrono::steady_clock::time_point started)
    : Fl_Window(session.width(), session.height()), session_(session), written_(title), title_(title), hooks_(hooks),
      progressFile_(progressFile), started_(started) {
  label(title_.c_str());
  box(FL_NO_BOX);
  // Any size down to a small one; the window manager may maximise it.
  size_range(kSmallestWidth, kSmallestHeight);
  end();
}

void PlayerWindow::resize(int x, int y, int width, int height) {
  Fl_Window::resize(x, y, width, height);
  if (session_.resize(width, height).empty()) return;
  redraw();
  afterEvent();
}

PlayerWindow::~PlayerWindow() {
  stopRefining_ = true;
  Fl::remove_timeout(tickCallback, this);
  Fl::remove_timeout(paintedCallback, this);
  Fl::remove_timeout(refineCallback, this);
}

void PlayerWindow::tickCallback(void* window) {
  auto* self = static_cast<PlayerWindow*>(window);
  self->repaint(self->session_.tick());
  self->afterEvent();
}

void PlayerWindow::repaint(Rect area) {
  if (!area.empty()) damage(FL_DAMAGE_USER1, area.x, area.y, area.w, area.h);
}

void PlayerWindow::draw() {
  int x, y, w, h;
  fl_clip_box(0, 0, session_.width(), session_.height(), x, y, w, h);
  ++draws_;
  if (w > 0 && h > 0) {
    const Image& frame = session_.frame();
    fl_draw_image(frame.pixel(x, y), x, y, w, h, 3, frame.width * 3);
  }
  if (!shown_) {
    shown_ = true;
    Fl::add_timeout(0, [](void* self) { static_cast<PlayerWindow*>(self)->firstShown(); }, this);
  } else if (hooks_.reporting()) {
    Fl::add_timeout(0, paintedCallback, this);
  }
}

// Once the display has what was drawn, the report says the frame is on the screen.
void PlayerWindow::paintedCallback(void* window) {
  auto* self = static_cast<PlayerWindow*>(window);
  XSync(fl_display, False);
  self->hooks_.painted(self->session_, self->x(), self->y());
}

void PlayerWindow::firstShown() {
  XSync(fl_display, False);
  auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_);
  afterEvent("shown after " + std::to_string(elapsed.count()) + " ms");
  hooks_.painted(session_, x(), y());
  if (hooks_.benchFrames() > 0)
    std::printf("start-up to window shown: %.1f ms (from the player's start), %.1f ms of CPU time; peak memory "
                "%.1f MB\n",
                elapsed.count(), cpuMilliseconds(), peakMegabytes());
  // The detail copy is decoded while the user looks at the first frame; the
  // window stays live meanwhile.
  if (refiner_ && !hooks_.fittedOnly()) {
    refining_ = std::async(std::launch::async, std::move(refiner_), std::cref(stopRefining_));
    Fl::add_timeout(kRefinePoll, refineCallback, this);
  } else if (hooks_.benchFrames() > 0) {
    Fl::add_timeout(0.05, benchCallback, this);
  }
}

void PlayerWindow::refineCallback(void* window) {
  auto* self = static_cast<PlayerWindow*>(window);
  if (self->refining_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    Fl::repeat_timeout(kRefinePoll, refineCallback, window);
    return;
  }
  self->refined();
}

void PlayerWindow::refined() {
  std::string note;
  try {
    DetailPicture detail = refining_.get();
    const int width = detail.width(), height = detail.height();
    const double megabytes = detail.bytes() / 1048576.0;
    repaint(session_.refine(std::move(detail)));
    Fl::flush();
    XSync(fl_display, False);
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_);
    note = "refined after " + std::to_string(elapsed.count()) + " ms";
    if (hooks_.benchFrames() > 0)
      std::printf("detail %d x %d (%.1f MB) in place: %.1f ms (from the player's start), %.1f ms of CPU time; "
                  "peak memory %.1f MB\n",
                  width, height, megabytes, elapsed.count(), cpuMilliseconds(), peakMegabytes());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "puzzle: the picture stays at the window's size: %s\n", e.what());
  }
  afterEvent(note);
  if (hooks_.benchFrames() > 0) Fl::add_timeout(0.05, benchCallback, this);
}

// After every event: the kept game, the next tick, the notes, the address
// to open, the test report.
void PlayerWindow::afterEvent(const std::string& note) {
  if (auto failure = progressFile_.keep(session_)) std::fprintf(stderr, "puzzle: %s\n", failure->c_str());
  Fl::remove_timeout(tickCallback, this);
  if (auto wait = session_.secondsUntilTick()) Fl::add_timeout(*wait, tickCallback, this);
  for (const std::string& message : session_.takeNotes()) std::fprintf(stderr, "puzzle: %s\n", message.c_str());
  if (auto address = session_.takeAddressToOpen()) {
    std::string why;
    if (!openInBrowser(*address, why)) std::fprintf(stderr, "puzzle: %s\n", why.c_str());
  }
  if (session_.takeMakerWanted() && onMakeYourOwn) hooks_.makerOutcome(onMakeYourOwn());
  if (std::string title = windowTitle(written_, session_); title != title_) {
    title_ = std::move(title);
    label(title_.c_str());
  }
  if (!hooks_.reporting()) return;
  hooks_.report(session_, x(), y(), note);
  // Nothing left to draw: what the report says is on the screen already.
  if (shown_ && !damage()) hooks_.painted(session_, x(), y());
}

int PlayerWindow::handle(int event) {
  const Point at{Fl::event_x(), Fl::event_y()};
  switch (event) {
    case FL_PUSH:
      Fl::focus(this);
      if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
      repaint(session_.press(at));
      afterEvent();
      return 1;
    case FL_DRAG:
      repaint(session_.drag(at));
      return 1;
    case FL_RELEASE:
      if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
      repaint(session_.release(at));
      afterEvent();
      return 1;
    case FL_MOUSEWHEEL:
      // FLTK counts a notch towards the user (zooming out) as positive.
      repaint(session_.wheel(at, -Fl::event_dy()));
      afterEvent();
      return 1;
    case FL_KEYDOWN:
    case FL_SHORTCUT:  // a key pressed while FLTK has not yet given the window its focus
    case FL_KEYUP: {
      const int key = sessionKey(event);
      if (!actionForKey(key)) break;
      Fl::focus(this);  // so that the key's release comes here too
      repaint(session_.key(key, event != FL_KEYUP));
      afterEvent();
      return 1;
    }
    case FL_UNFOCUS:
      repaint(session_.focusLost());
      return 1;
    case FL_FOCUS:
    case FL_ENTER:
    case FL_MOVE:
      return 1;
    default:
      break;
  }
  return Fl_Window::handle(event);
}

void PlayerWindow::benchCallback(void* window) { static_cast<PlayerWindow*>(window)->runBench(); }

// The benchmark: first the topmost piece alone, then a block of up to
// 10 x 10 pieces joined into one group away from home, each dragged along
// the same loop over the window, one frame per step (the session's update,
// the copy to the screen and the X server's round trip).
void PlayerWindow::runBench() {
  using Clock = std::chrono::steady_clock;
  const Point middle{session_.width() / 2, session_.height() / 2};
  while (session_.phase() == Phase::Opening || session_.phase() == Phase::Preview) {
    auto start = Clock::now();
    repaint(session_.press(middle));
    repaint(session_.release(middle));
    Fl::flush();
    XSync(fl_display, False);
    std::printf("click to %s (whole window redrawn): %.1f ms\n",
                session_.phase() == Phase::Playing ? "scatter" : "leave the opening picture",
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  dragAlongLoop(session_.game().stack().back());

  const PuzzleCut& cut = session_.cut();
  const Rect first = cut.home(0);
  const Point away{first.w * 3 + 1, first.h * 3 + 1};
  for (int row = 0; row < std::min(10, cut.rows()); ++row)
    for (int column = 0; column < std::min(10, cut.columns()); ++column) {
      const Rect home = cut.home(cut.pieceAt(column, row));
      session_.arrange(cut.pieceAt(column, row), {home.x + away.x, home.y + away.y});
    }
  repaint({0, 0, session_.width(), session_.height()});
  dragAlongLoop(0);

  // The whole window at the deepest zoom the detail copy serves: the cost
  // of painting every piece from it (or from the sprites without one).
  std::vector<double> zoomed;
  for (int i = 0; i < 10; ++i) {
    auto start = Clock::now();
    repaint(session_.zoomTo(middle, i % 2 ? kDetailScale : kDetailScale / 1.25));
    Fl::flush();
    XSync(fl_display, False);
    zoomed.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(zoomed.begin(), zoomed.end());
  std::printf("whole window at %.2f and %.2f screen pixels a board pixel (%s): median %.3f ms, max %.3f ms\n",
              kDetailScale / 1.25, kDetailScale,
              session_.detail() ? "pieces from the detail copy" : "pieces from the board's sprites",
              zoomed[zoomed.size() / 2], zoomed.back());
  std::printf("peak memory after dragging: %.1f MB\n", peakMegabytes());
  std::fflush(stdout);
  hide();
}

void PlayerWindow::dragAlongLoop(int piece) {
  using Clock = std::chrono::steady_clock;
  const Game& game = session_.game();
  const Rect cell = session_.cut().home(piece);
  const PointF centre =
      session_.view().toScreen({game.position(piece).x + cell.w / 2.0, game.position(piece).y + cell.h / 2.0});
  const Point grip{std::clamp(static_cast<int>(centre.x), 0, session_.width() - 1),
                   std::clamp(static_cast<int>(centre.y), 0, session_.height() - 1)};
  repaint(session_.press(grip));
  Fl::flush();
  const int held = game.held() ? static_cast<int>(game.members(*game.held()).size()) : 0;

  const Point middle{session_.width() / 2, session_.height() / 2};
  const int frames = hooks_.benchFrames();
  const long drawsBefore = draws_;
  std::vector<double> times;
  long long area = 0;
  for (int i = 0; i < frames; ++i) {
    double turn = 6.283185307179586 * i / 120.0;
    Point p{middle.x + static_cast<int>(session_.width() * 0.3 * std::cos(turn)),
            middle.y + static_cast<int>(session_.height() * 0.3 * std::sin(turn * 2))};
    auto start = Clock::now();
    Rect changed = session_.drag(p);
    repaint(changed);
    Fl::flush();
    XSync(fl_display, False);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    area += static_cast<long long>(changed.w) * changed.h;
  }
  const long drawsDuring = draws_ - drawsBefore;
  repaint(session_.release(grip));
  Fl::flush();

  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double t : times) sum += t;
  std::printf("dragging a group of %d pieces at %d x %d pieces, window %d x %d, %d frames: mean %.3f ms, "
              "median %.3f ms, 95th percentile %.3f ms, max %.3f ms, mean area redrawn %lld pixels, %ld frames drawn\n",
              held, session_.cut().columns(), session_.cut().rows(), session_.width(), session_.height(), frames,
              sum / frames, sorted[sorted.size() / 2], sorted[sorted.size() * 95 / 100], sorted.back(), area / frames,
              drawsDuring);
}

}  // namespace tx::player
