#include "win32/player_window.h"

#include <windowsx.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "play/puzzle.h"
#include "system/wide.h"
#include "play/window_title.h"

namespace tx::player::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"TessellixPuzzle";
// A frame the user can size and maximise.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr int kSmallestWidth = 240;
constexpr int kSmallestHeight = 180;
constexpr UINT_PTR kFirstShownTimer = 1;
constexpr UINT_PTR kTickTimer = 2;
// How often the window looks whether the detail copy is made, in milliseconds.
constexpr UINT_PTR kRefineTimer = 3;
constexpr UINT kRefinePollMs = 20;
// For the tests' painted reports only: fires once the drawing has settled.
constexpr UINT_PTR kPaintedTimer = 4;

// The session's name for a key that is pressed or released without typing
// a character (F1, and releases, which type nothing): kKeyF1, or the
// character of a letter, digit or space key.
int sessionKeyOf(WPARAM key) {
  if (key == VK_F1) return kKeyF1;
  if (key >= 'A' && key <= 'Z') return static_cast<int>(key - 'A' + 'a');
  if ((key >= '0' && key <= '9') || key == VK_SPACE) return static_cast<int>(key);
  return 0;
}

Point pointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

PlayerWindow::PlayerWindow(Session& session, const std::string& title, TestHooks& hooks, ProgressFile& progressFile,
                           std::chrono::steady_clock::time_point started, HICON icon)
    : session_(session), written_(title), title_(title), hooks_(hooks), progressFile_(progressFile), started_(started),
      pixels_(static_cast<std::size_t>(session.width()) * session.height()) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = icon;
  windowClass.hIconSm = icon;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);

  bitmapInfo_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bitmapInfo_.bmiHeader.biWidth = session.width();
  bitmapInfo_.bmiHeader.biPlanes = 1;
  bitmapInfo_.bmiHeader.biBitCount = 32;
  bitmapInfo_.bmiHeader.biCompression = BI_RGB;

  RECT outer{0, 0, session.width(), session.height()};
  AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
  window_ = CreateWindowExW(0, kWindowClass, widen(title).c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, this);
  repaint({0, 0, session.width(), session.height()});
}

PlayerWindow::~PlayerWindow() {
  stopRefining_ = true;
  if (window_) DestroyWindow(window_);
}

// The detail copy is decoded while the user looks at the first frame; the
// window stays live meanwhile.
void PlayerWindow::startRefining() {
  if (!refiner_ || hooks_.fittedOnly()) return;
  refining_ = std::async(std::launch::async, std::move(refiner_), std::cref(stopRefining_));
  SetTimer(window_, kRefineTimer, kRefinePollMs, nullptr);
}

void PlayerWindow::refined() {
  KillTimer(window_, kRefineTimer);
  std::string note;
  try {
    repaint(session_.refine(refining_.get()));
    note = "refined after " +
           std::to_string(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count()) +
           " ms";
  } catch (const std::exception& e) {
    std::fprintf(stderr, "puzzle: the picture stays at the window's size: %s\n", e.what());
  }
  afterEvent(note);
}

int PlayerWindow::run(const RECT& workArea) {
  if (!window_) return 1;
  RECT outer;
  GetWindowRect(window_, &outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  SetWindowPos(window_, nullptr, workArea.left + std::max(0L, (workArea.right - workArea.left - width) / 2),
               workArea.top + std::max(0L, (workArea.bottom - workArea.top - height) / 2), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

LRESULT CALLBACK PlayerWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<PlayerWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<PlayerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT PlayerWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      SetFocus(window_);
      SetCapture(window_);
      repaint(session_.press(pointOf(lParam)));
      afterEvent();
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == window_) repaint(session_.drag(pointOf(lParam)));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == window_) ReleaseCapture();
      repaint(session_.release(pointOf(lParam)));
      afterEvent();
      return 0;
    case WM_MOUSEWHEEL: {
      // One notch is WHEEL_DELTA, away from the user (zooming in) positive;
      // the wheel's position comes in screen coordinates.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(window_, &at);
      repaint(session_.wheel({at.x, at.y}, GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA));
      afterEvent();
      return 0;
    }
    case WM_CHAR:
      // Typed characters ("+", "?") come as themselves, as the FLTK host gives them.
      if (wParam == 0x1B || !actionForKey(static_cast<int>(wParam))) break;
      repaint(session_.key(static_cast<int>(wParam), true));
      afterEvent();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        DestroyWindow(window_);
        return 0;
      }
      if (wParam != VK_F1) break;  // the others arrive as WM_CHAR
      repaint(session_.key(kKeyF1, true));
      afterEvent();
      return 0;
    case WM_KEYUP: {
      const int key = sessionKeyOf(wParam);
      if (!key || !actionForKey(key)) break;
      repaint(session_.key(key, false));
      afterEvent();
      return 0;
    }
    case WM_KILLFOCUS:
      repaint(session_.focusLost());
      return 0;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) resizeTo(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_GETMINMAXINFO: {
      RECT outer{0, 0, kSmallestWidth, kSmallestHeight};
      AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {outer.right - outer.left, outer.bottom - outer.top};
      return 0;
    }
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the frame covers the whole window
    case WM_TIMER:
      if (wParam == kTickTimer) {
        KillTimer(window_, kTickTimer);
        repaint(session_.tick());
        afterEvent();
        return 0;
      }
      if (wParam == kPaintedTimer) {
        paintedTimer();
        return 0;
      }
      if (wParam == kRefineTimer) {
        if (refining_.valid() && refining_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) refined();
        return 0;
      }
      if (wParam != kFirstShownTimer) break;
      KillTimer(window_, kFirstShownTimer);
      afterEvent("shown after " +
                 std::to_string(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count()) +
                 " ms");
      if (hooks_.reporting()) {
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        hooks_.painted(session_, origin.x, origin.y);
      }
      startRefining();
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      if (onOtherMessage) onOtherMessage(message, wParam, lParam);
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// The client area has a new size: the session fits the table again and the
// whole frame is copied afresh.
void PlayerWindow::resizeTo(int width, int height) {
  if (width <= 0 || height <= 0 || session_.resize(width, height).empty()) return;
  pixels_.assign(static_cast<std::size_t>(session_.width()) * session_.height(), 0);
  bitmapInfo_.bmiHeader.biWidth = session_.width();
  repaint({0, 0, session_.width(), session_.height()});
  afterEvent();
}

// Copies the changed part of the frame into the bitmap and asks for it to
// be painted.
void PlayerWindow::repaint(Rect area) {
  area = intersection(area, {0, 0, session_.width(), session_.height()});
  if (area.empty()) return;
  const Image& frame = session_.frame();
  for (int y = area.y; y < area.y + area.h; ++y) {
    const std::uint8_t* from = frame.pixel(area.x, y);
    std::uint32_t* to = pixels_.data() + static_cast<std::size_t>(y) * frame.width + area.x;
    for (int x = 0; x < area.w; ++x, from += 3) *to++ = std::uint32_t{from[0]} << 16 | std::uint32_t{from[1]} << 8 | from[2];
  }
  if (!window_) return;
  const RECT changed{area.x, area.y, area.x + area.w, area.y + area.h};
  InvalidateRect(window_, &changed, FALSE);
}

void PlayerWindow::paint() {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(window_, &ps);
  const int top = std::clamp<int>(ps.rcPaint.top, 0, session_.height());
  const int bottom = std::clamp<int>(ps.rcPaint.bottom, 0, session_.height());
  const int left = std::clamp<int>(ps.rcPaint.left, 0, session_.width());
  const int right = std::clamp<int>(ps.rcPaint.right, 0, session_.width());
  if (bottom > top && right > left) {
    // Only the band of rows that changed, as a top-down bitmap of its own.
    BITMAPINFO band = bitmapInfo_;
    band.bmiHeader.biHeight = -(bottom - top);
    SetDIBitsToDevice(dc, left, top, static_cast<DWORD>(right - left), static_cast<DWORD>(bottom - top), left, 0, 0,
                      static_cast<UINT>(bottom - top), pixels_.data() + static_cast<std::size_t>(top) * session_.width(),
                      &band, DIB_RGB_COLORS);
  }
  EndPaint(window_, &ps);
  if (!shown_) {
    shown_ = true;
    SetTimer(window_, kFirstShownTimer, 0, nullptr);  // once this paint has reached the screen
  } else {
    reportPaintedOnceSettled();
  }
}

// The painted report says that the screen shows the frame, so it waits for
// WM_TIMER (which comes only once nothing is left to paint) and for a look
// at the queue that finds it empty: that is when Wine hands a window's
// pixels to the X server, and a report written straight after EndPaint
// could reach a test before the screen has the frame.
void PlayerWindow::reportPaintedOnceSettled() {
  if (hooks_.reporting() && window_) SetTimer(window_, kPaintedTimer, USER_TIMER_MINIMUM, nullptr);
}

void PlayerWindow::paintedTimer() {
  if (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT) return;
  MSG waiting;
  if (PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) return;
  KillTimer(window_, kPaintedTimer);
  GdiFlush();
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  hooks_.painted(session_, origin.x, origin.y);
}

// After every event: the kept game, the next tick, the notes, the address to
// open, the test report.
void PlayerWindow::afterEvent(const std::string& note) {
  if (auto failure = progressFile_.keep(session_)) std::fprintf(stderr, "puzzle: %s\n", failure->c_str());
  if (window_) {
    KillTimer(window_, kTickTimer);
    if (auto wait = session_.secondsUntilTick())
      SetTimer(window_, kTickTimer, static_cast<UINT>(std::max(1.0, *wait * 1000.0)), nullptr);
  }
  for (const std::string& message : session_.takeNotes()) std::fprintf(stderr, "puzzle: %s\n", message.c_str());
  if (auto address = session_.takeAddressToOpen()) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(window_, L"open", widen(*address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) std::fprintf(stderr, "puzzle: no browser took %s\n", address->c_str());
  }
  if (session_.takeMakerWanted() && onMakeYourOwn) hooks_.makerOutcome(onMakeYourOwn());
  if (std::string title = windowTitle(written_, session_); window_ && title != title_) {
    title_ = std::move(title);
    SetWindowTextW(window_, widen(title_).c_str());
  }
  if (!hooks_.reporting() || !window_) return;
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  hooks_.report(session_, origin.x, origin.y, note);
  // Nothing left to paint: what the report says is on the screen once the
  // drawing so far has settled.
  if (shown_ && !GetUpdateRect(window_, nullptr, FALSE)) reportPaintedOnceSettled();
}

}  // namespace tx::player::win32
