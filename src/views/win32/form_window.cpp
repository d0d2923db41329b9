#include "views/win32/form_window.h"

#include <commctrl.h>

#include <algorithm>

#include "views/win32/win32_form_host.h"
#include "formats/wide_text.h"
#include "platform/ui_report.h"
#include "platform/win32_paint_watch.h"

namespace tx::win32view {

using forms::Control;
using forms::ControlKind;

namespace {

// A fixed dialog frame: title bar with the system menu and the close box,
// no resizing, no minimise or maximise box.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
// Control ids start above IDOK and IDCANCEL, which the dialog manager sends
// for Enter and Escape.
constexpr int kFirstId = 100;
constexpr int kIconResource = 1;
constexpr COLORREF kLinkColour = RGB(0, 0, 255);
// The timer that waits for the window's drawing to settle (painted reports only).
constexpr UINT_PTR kPaintedTimer = 0x7450;

// What the window or one of its controls is sent while it draws: its own
// paint, the background erased, the colours a control asks its parent for,
// the raised panels drawn.
bool drawing(UINT message) {
  switch (message) {
    case WM_PAINT:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_DRAWITEM: return true;
    default: return false;
  }
}

// The native control that shows a control of one kind.
struct NativeKind {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle;
};

NativeKind nativeKind(const Control& c) {
  switch (c.kind) {
    case ControlKind::Label:
      return {L"STATIC", static_cast<DWORD>(SS_NOTIFY | (c.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP)), 0};
    case ControlKind::Link: return {L"STATIC", SS_NOTIFY | SS_LEFTNOWORDWRAP, 0};
    case ControlKind::Edit:
    case ControlKind::SpinEdit: return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::Button: return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    // Radio buttons and check boxes change only through the form, which
    // the refresh then shows; their tab stops are set by the refresh too.
    // A radio button tells when it gets the focus (BS_NOTIFY): an arrow key
    // that moves to it then chooses it (see onCommand).
    case ControlKind::Radio: return {L"BUTTON", BS_RADIOBUTTON | BS_NOTIFY, 0};
    case ControlKind::CheckBox: return {L"BUTTON", BS_CHECKBOX | WS_TABSTOP, 0};
    // A raised panel: drawn by the form (WM_DRAWITEM), under the controls it holds.
    case ControlKind::Panel: return {L"STATIC", SS_OWNERDRAW | WS_CLIPSIBLINGS, 0};
    case ControlKind::HorizontalLine: return {L"STATIC", SS_ETCHEDHORZ, 0};
    case ControlKind::VerticalLine: return {L"STATIC", SS_ETCHEDVERT, 0};
    case ControlKind::Hidden: break;
  }
  return {nullptr, 0, 0};
}

bool isEdit(const Control& c) { return c.kind == ControlKind::Edit || c.kind == ControlKind::SpinEdit; }
bool isLabel(const Control& c) { return c.kind == ControlKind::Label || c.kind == ControlKind::Link; }
// Labels whose caption decides their width, as the design's auto-sized labels do.
bool sizesToCaption(const Control& c) { return isLabel(c) && !c.wordWrap; }

std::string windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return wide::narrow(text);
}

// The rectangle of a child in its parent's client coordinates.
RECT childRect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void setVisible(HWND window, bool visible) {
  const bool shown = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
  if (shown != visible) ShowWindow(window, visible ? SW_SHOWNA : SW_HIDE);
}

void setEnabled(HWND window, bool enabled) {
  if ((IsWindowEnabled(window) != FALSE) != enabled) EnableWindow(window, enabled);
}

void setStyleBit(HWND window, LONG_PTR bit, bool on) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if (((style & bit) != 0) != on) SetWindowLongPtrW(window, GWL_STYLE, on ? style | bit : style & ~bit);
}

}  // namespace

int FormWindow::frameHeight() {
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  return r.bottom - r.top;
}

FormWindow::FormWindow(forms::Form& form, Win32FormHost& host, HWND owner, bool mainWindow)
    : form_(form), host_(host), reportsPainting_(platform::paintReporting()) {
  // An empty dialog template: the controls are made below, in pixels.
  struct alignas(DWORD) EmptyTemplate {
    DLGTEMPLATE header;
    WORD menu = 0, windowClass = 0, title = 0;
  } dialog{};
  dialog.header.style = kStyle;
  dialog.header.dwExtendedStyle = kExStyle | (mainWindow ? WS_EX_APPWINDOW : 0);
  CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &dialog.header, owner, dialogProc, reinterpret_cast<LPARAM>(this));
  if (!window_) return;
  // Filling the controls in raises their change notifications: they are
  // the form's own values coming back, not the user's.
  refreshing_ = true;
  SetWindowTextW(window_, wide::widen(form_.caption).c_str());
  if (mainWindow)
    if (const HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource))) {
      SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
  createControls();
  setClientSize();
  // Centred on the screen when first shown.
  RECT outer{};
  GetWindowRect(window_, &outer);
  SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  refreshing_ = false;
}

FormWindow::~FormWindow() {
  if (window_) DestroyWindow(window_);
  if (brush_) DeleteObject(brush_);
}

void FormWindow::createControls() {
  // The dialog manager moves the focus in the order the controls were
  // made: the focus order first, then the controls that take no focus.
  // Each control is a group of its own for the arrow keys, except that the
  // radio buttons of one panel form one group.
  const Control* previous = nullptr;
  for (Control* c : form_.focusOrder()) {
    const bool sameRadioGroup = previous && c->kind == ControlKind::Radio && previous->kind == ControlKind::Radio &&
                                previous->parent == c->parent;
    createControl(*c, !sameRadioGroup);
    previous = c;
  }
  bool first = true;
  for (Control& c : form_.controls())
    if (c.tabOrder < 0 || c.kind == ControlKind::Panel) {
      createControl(c, first);
      first = false;
    }
}

void FormWindow::createControl(Control& c, bool startsGroup) {
  const NativeKind native = nativeKind(c);
  if (!native.windowClass) return;
  const int id = kFirstId + static_cast<int>(items_.size());
  const forms::Rect r = host_.scale().toScreen(form_.absoluteRect(c));
  const DWORD style = WS_CHILD | native.style | (startsGroup ? WS_GROUP : 0);
  Item item;
  item.control = &c;
  item.window = CreateWindowExW(native.exStyle, native.windowClass, L"", style, r.left, r.top, r.width, r.height, window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(item.window, WM_SETFONT, reinterpret_cast<WPARAM>(host_.fonts().font(c.font, c.kind == ControlKind::Link)),
               FALSE);
  if (c.kind == ControlKind::SpinEdit) {
    // The arrows sit at the right end of the edit, which gives up their width.
    item.arrows = CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
                                  0, 0, 0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(item.arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(item.window), 0);
    SendMessageW(item.arrows, UDM_SETRANGE32, static_cast<WPARAM>(c.minValue), static_cast<LPARAM>(c.maxValue));
  }
  items_.push_back(item);
  refreshItem(items_.back());
}

FormWindow::Item* FormWindow::itemFor(HWND control) {
  for (Item& item : items_)
    if (item.window == control || (item.arrows && item.arrows == control)) return &item;
  return nullptr;
}

FormWindow::Item* FormWindow::itemFor(int id) {
  const int index = id - kFirstId;
  return index >= 0 && index < static_cast<int>(items_.size()) ? &items_[static_cast<std::size_t>(index)] : nullptr;
}

forms::Rect FormWindow::shownRect(const Item& item) const {
  forms::Rect r = host_.scale().toScreen(form_.absoluteRect(*item.control));
  if (!sizesToCaption(*item.control)) return r;
  // A caption wider in this font than its design width is shown whole.
  const HDC dc = GetDC(window_);
  const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(item.window, WM_GETFONT, 0, 0)));
  RECT measured{0, 0, 0, 0};
  const std::wstring caption = wide::widen(item.control->caption);
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, previous);
  ReleaseDC(window_, dc);
  r.width = std::max(r.width, static_cast<int>(measured.right));
  r.height = std::max(r.height, static_cast<int>(measured.bottom));
  return r;
}

// The height a caption takes in `font`, broken into lines at `width`.
int FormWindow::wrappedHeight(HFONT font, const std::string& caption, int width) const {
  const HDC dc = GetDC(window_);
  const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
  RECT measured{0, 0, width, 0};
  const std::wstring text = wide::widen(caption);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_WORDBREAK);
  SelectObject(dc, previous);
  ReleaseDC(window_, dc);
  return static_cast<int>(measured.bottom);
}

// A wrapped caption keeps its box (what lies below it stays clear) and
// takes the design's font, or the largest shorter one whose lines all fit.
void FormWindow::fitWrappedCaption(Item& item) {
  const Control& c = *item.control;
  const forms::Rect r = host_.scale().toScreen(form_.absoluteRect(c));
  constexpr int kMostPixelsLess = 3;
  int pixelsLess = 0;
  while (pixelsLess < kMostPixelsLess && wrappedHeight(host_.fonts().shorter(c.font, pixelsLess), c.caption, r.width) > r.height)
    ++pixelsLess;
  SendMessageW(item.window, WM_SETFONT, reinterpret_cast<WPARAM>(host_.fonts().shorter(c.font, pixelsLess)), TRUE);
}

void FormWindow::refreshItem(Item& item) {
  const Control& c = *item.control;
  if (!isEdit(c) && c.kind != ControlKind::Panel && item.shownCaption != c.caption) {
    // Captions pass as they are: "&&" is one "&" to the native controls too.
    SetWindowTextW(item.window, wide::widen(c.caption).c_str());
    item.shownCaption = c.caption;
    if (isLabel(c) && c.wordWrap) fitWrappedCaption(item);
  }
  if (c.kind != ControlKind::SpinEdit) {
    const forms::Rect r = shownRect(item);
    const RECT now = childRect(item.window);
    if (now.left != r.left || now.top != r.top || now.right - now.left != r.width || now.bottom - now.top != r.height) {
      InvalidateRect(window_, &now, TRUE);
      SetWindowPos(item.window, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (isEdit(c) && windowText(item.window) != c.text) SetWindowTextW(item.window, wide::widen(c.text).c_str());
  if (c.kind == ControlKind::Radio || c.kind == ControlKind::CheckBox) {
    const WPARAM state = c.checked ? BST_CHECKED : BST_UNCHECKED;
    if (static_cast<WPARAM>(SendMessageW(item.window, BM_GETCHECK, 0, 0)) != state)
      SendMessageW(item.window, BM_SETCHECK, state, 0);
  }
  // Tab enters a group of radio buttons at the checked one.
  if (c.kind == ControlKind::Radio) setStyleBit(item.window, WS_TABSTOP, c.checked);
  setEnabled(item.window, c.enabled);
  setVisible(item.window, c.visible);
  if (item.arrows) {
    setEnabled(item.arrows, c.enabled);
    setVisible(item.arrows, c.visible);
  }
}

void FormWindow::setClientSize() {
  RECT outer{0, 0, host_.scale().toScreen(form_.clientWidth), host_.scale().toScreen(form_.clientHeight)};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
  SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::updateBrush() {
  if (brush_ && brushColour_ == form_.color) return;
  if (brush_) DeleteObject(brush_);
  brushColour_ = form_.color;
  brush_ = CreateSolidBrush(RGB(brushColour_.r, brushColour_.g, brushColour_.b));
  InvalidateRect(window_, nullptr, TRUE);
}

void FormWindow::refresh() {
  if (!window_) return;
  refreshing_ = true;
  if (windowText(window_) != form_.caption) SetWindowTextW(window_, wide::widen(form_.caption).c_str());
  updateBrush();
  RECT client{};
  GetClientRect(window_, &client);
  if (client.right != host_.scale().toScreen(form_.clientWidth) ||
      client.bottom != host_.scale().toScreen(form_.clientHeight))
    setClientSize();
  for (Item& item : items_) refreshItem(item);
  refreshing_ = false;
  if (!form_.shown && IsWindowVisible(window_)) {
    // The owner takes input again before this window goes, so that the
    // activation returns to it rather than to another program.
    if (disabledOwner_) EnableWindow(disabledOwner_, TRUE);
    disabledOwner_ = nullptr;
    ShowWindow(window_, SW_HIDE);
  }
}

void FormWindow::show(HWND modalOwner) {
  if (modalOwner && modalOwner != window_) {
    EnableWindow(modalOwner, FALSE);
    disabledOwner_ = modalOwner;
  }
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  if (const HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) SetFocus(first);
}

void FormWindow::moveToFormTop() {
  RECT outer{};
  GetWindowRect(window_, &outer);
  SetWindowPos(window_, nullptr, outer.left, std::max(0, host_.scale().toScreen(form_.top)), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK FormWindow::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<FormWindow*>(lParam);
    self->window_ = window;
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    return FALSE;  // the focus is set when the window is shown
  }
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  return self ? self->onMessage(message, wParam, lParam) : FALSE;
}

INT_PTR FormWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (reportsPainting_ && drawing(message)) platform::watchPainting(window_, kPaintedTimer);
  switch (message) {
    case WM_TIMER:
      if (wParam != kPaintedTimer) return FALSE;
      if (platform::paintingSettled(window_, kPaintedTimer) && IsWindowVisible(window_))
        platform::reportWindowPainted(form_.caption);
      return TRUE;
    case WM_CTLCOLORDLG:
      updateBrush();
      return reinterpret_cast<INT_PTR>(brush_);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return colourFor(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (draw->CtlType != ODT_STATIC) return FALSE;
      RECT edge = draw->rcItem;
      updateBrush();
      FillRect(draw->hDC, &edge, brush_);
      DrawEdge(draw->hDC, &edge, BDR_RAISEDINNER, BF_RECT);
      return TRUE;
    }
    case WM_SETCURSOR:
      if (!setCursorFor(reinterpret_cast<HWND>(wParam))) return FALSE;
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_COMMAND:
      onCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      Item* item = header->code == UDN_DELTAPOS ? itemFor(header->hwndFrom) : nullptr;
      if (!item) return FALSE;
      // The form steps the value; the up-down control keeps no position of its own.
      const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
      host_.runHandler([&] { item->control->step(delta); });
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_CLOSE:
      // The close box, Alt+F4 and the system menu close the form; the
      // dialog manager would otherwise turn this into Escape.
      host_.runHandler([this] { form_.close(); });
      return TRUE;
    default:
      return FALSE;
  }
}

void FormWindow::onCommand(int id, int code) {
  // What the refresh itself sets off (text set, focus moved off a control
  // it hides) is no input.
  if (refreshing_) return;
  Item* item = itemFor(id);
  if (!item) {
    // Escape presses the form's cancel button; Enter presses nothing, as
    // no button is the default one.
    if (id == IDCANCEL) host_.runHandler([this] { form_.pressEscape(); });
    return;
  }
  Control& c = *item->control;
  if (isEdit(c)) {
    if (code == EN_CHANGE) host_.runHandler([&] { c.setText(windowText(item->window)); });
    else if (code == EN_KILLFOCUS) host_.runHandler([this] { form_.focusLeft(); });
  } else if (code == (isLabel(c) ? STN_CLICKED : BN_CLICKED)) {
    host_.runHandler([&] { form_.click(c.name); });
  } else if (c.kind == ControlKind::Radio && code == BN_SETFOCUS && !c.checked && !(GetKeyState(VK_LBUTTON) & 0x8000)) {
    // The arrow keys move the focus within a group of radio buttons, and
    // the one they reach is chosen, as Windows' own radio buttons do when
    // the keyboard gives them the focus (Wine's do not). A click chooses
    // its button itself, on the mouse button's release.
    host_.runHandler([&] { form_.click(c.name); });
  }
}

INT_PTR FormWindow::colourFor(HWND control, HDC dc) {
  const Item* item = itemFor(control);
  // A disabled edit asks as a static does: it keeps the system's colours.
  if (item && isEdit(*item->control)) return FALSE;
  updateBrush();
  SetBkMode(dc, TRANSPARENT);
  SetBkColor(dc, RGB(brushColour_.r, brushColour_.g, brushColour_.b));
  if (item && item->control->kind == ControlKind::Link) SetTextColor(dc, kLinkColour);
  return reinterpret_cast<INT_PTR>(brush_);
}

bool FormWindow::setCursorFor(HWND control) {
  if (host_.ui().cursor() == platform::Cursor::Hourglass) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
  }
  const Item* item = itemFor(control);
  if (!item || !item->control->handCursor) return false;
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return true;
}

}  // namespace tx::win32view
