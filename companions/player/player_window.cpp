/*
 * Shows a Session in an FLTK window. Mouse and thumbnail-key events go to the session, each
 * returned rectangle is marked damaged, and draw() copies that part of the session's frame to the
 * screen. After clicks, releases and key changes, afterEvent() opens any web address the session
 * hands out and writes the test report. When a benchmark is requested, the first draw schedules a
 * timed drag of the top piece, prints the results and hides the window.
 */
#include "player_window.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "browser.h"

namespace tx::player {

namespace {

bool isThumbnailKey(int key) { return key == 't' || key == 'T' || key == ' '; }

}  // namespace

PlayerWindow::PlayerWindow(Session& session, const std::string& title, TestHooks& hooks,
                           std::chrono::steady_clock::time_point started)
    : Fl_Window(session.width(), session.height()), session_(session), title_(title), hooks_(hooks),
      started_(started) {
  label(title_.c_str());
  // No box: draw() paints every pixel from the frame, so FLTK need not clear the background first.
  box(FL_NO_BOX);
  // Minimum and maximum are both the session's size, so the user cannot resize the window.
  size_range(session.width(), session.height(), session.width(), session.height());
  end();
}

void PlayerWindow::repaint(Rect area) {
  if (!area.empty()) damage(FL_DAMAGE_USER1, area.x, area.y, area.w, area.h);
}

void PlayerWindow::draw() {
  int x, y, w, h;
  // Only the part inside both the window and the current clip is copied; the frame has 3 bytes per
  // pixel, with rows frame.width * 3 bytes apart.
  fl_clip_box(0, 0, session_.width(), session_.height(), x, y, w, h);
  ++draws_;
  if (w > 0 && h > 0) {
    const Image& frame = session_.frame();
    fl_draw_image(frame.pixel(x, y), x, y, w, h, 3, frame.width * 3);
  }
  if (!shown_) {
    shown_ = true;
    // A zero timeout runs firstShown once this draw has returned, not from inside it.
    Fl::add_timeout(0, [](void* self) { static_cast<PlayerWindow*>(self)->firstShown(); }, this);
  }
}

void PlayerWindow::firstShown() {
  // Waits until the X server has handled the drawing, so the measured time includes the picture
  // reaching the display.
  XSync(fl_display, False);
  auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_);
  afterEvent("shown after " + std::to_string(elapsed.count()) + " ms");
  if (hooks_.benchFrames() > 0) {
    std::printf("start-up to window shown: %.1f ms (from the player's start)\n", elapsed.count());
    Fl::add_timeout(0.05, benchCallback, this);
  }
}

void PlayerWindow::afterEvent(const std::string& note) {
  if (auto address = session_.takeAddressToOpen()) {
    std::string why;
    if (!openInBrowser(*address, why)) std::fprintf(stderr, "puzzle: %s\n", why.c_str());
  }
  if (hooks_.reporting()) hooks_.report(session_, x(), y(), note);
}

int PlayerWindow::handle(int event) {
  const Point at{Fl::event_x(), Fl::event_y()};
  switch (event) {
    case FL_PUSH:
      Fl::focus(this);
      // Other buttons take focus but are consumed without reaching the session.
      if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
      repaint(session_.press(at));
      afterEvent();
      return 1;
    case FL_DRAG:
      repaint(session_.drag(at));
      // Drags repaint but do not call afterEvent, so the report is not rewritten on every mouse
      // move.
      return 1;
    case FL_RELEASE:
      if (Fl::event_button() != FL_LEFT_MOUSE) return 1;
      repaint(session_.release(at));
      afterEvent();
      return 1;
    case FL_KEYDOWN:
    case FL_SHORTCUT:  // a key pressed while FLTK has not yet given the window its focus
    case FL_KEYUP:
      if (!isThumbnailKey(Fl::event_key())) break;
      Fl::focus(this);  // so that the key's release comes here too
      repaint(session_.thumbnailKey(event != FL_KEYUP));
      afterEvent();
      return 1;
    case FL_UNFOCUS:
      // Losing focus lets a held thumbnail key go, since its release would not reach this window.
      repaint(session_.thumbnailKey(false));
      return 1;
    case FL_FOCUS:
      return 1;
    default:
      break;
  }
  return Fl_Window::handle(event);
}

void PlayerWindow::benchCallback(void* window) { static_cast<PlayerWindow*>(window)->runBench(); }

// Drags the topmost piece along a loop over the board, one frame per step:
// the session's update, the copy to the screen and the X server's round trip.
void PlayerWindow::runBench() {
  using Clock = std::chrono::steady_clock;
  const Point middle{session_.width() / 2, session_.height() / 2};
  // Clicks in the middle until play begins, timing each click together with its whole-window
  // redraw.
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
  const Game& game = session_.game();
  int top = game.stack().back();
  Rect cell = session_.cut().home(top);
  // Grips the middle of the top piece's cell at its position, clamped into the window.
  Point grip{game.position(top).x + cell.w / 2, game.position(top).y + cell.h / 2};
  grip.x = std::clamp(grip.x, 0, session_.width() - 1);
  grip.y = std::clamp(grip.y, 0, session_.height() - 1);
  repaint(session_.press(grip));
  Fl::flush();

  const int frames = hooks_.benchFrames();
  const long drawsBefore = draws_;
  std::vector<double> times;
  long long area = 0;
  for (int i = 0; i < frames; ++i) {
    // One full turn every 120 frames; x follows cos and y follows sin at twice the rate, so the
    // piece traces a figure eight spanning 70% of the window's width and height.
    double turn = 6.283185307179586 * i / 120.0;
    Point p{middle.x + static_cast<int>(session_.width() * 0.35 * std::cos(turn)),
            middle.y + static_cast<int>(session_.height() * 0.35 * std::sin(turn * 2))};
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
  // frames is above zero here, since the benchmark runs only then; with 100 frames the 95th
  // percentile is sorted[95].
  std::printf("dragging at %d x %d pieces, window %d x %d, %d frames: mean %.3f ms, median %.3f ms, "
              "95th percentile %.3f ms, max %.3f ms, mean area redrawn %lld pixels, %ld frames drawn\n",
              session_.cut().columns(), session_.cut().rows(), session_.width(), session_.height(), frames,
              sum / frames, sorted[sorted.size() / 2], sorted[sorted.size() * 95 / 100], sorted.back(),
              area / frames, drawsDuring);
  std::fflush(stdout);
  hide();
}

}  // namespace tx::player
