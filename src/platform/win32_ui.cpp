#include "platform/win32_ui.h"

#include <cderr.h>
#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/ui_report.h"
#include "formats/wide_text.h"
#include "platform/win32_paint_watch.h"
#include "platform/window_placement.h"

namespace tx::platform {

namespace {

// A task posted to the user-interface thread travels as the lParam of this message.
constexpr UINT kPostedTask = WM_APP + 0x54;

LRESULT CALLBACK postboxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kPostedTask) return DefWindowProcW(window, message, wParam, lParam);
  const std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
  (*task)();
  return 0;
}

// The longest path a file dialog hands back, in UTF-16 units.
constexpr DWORD kPathRoom = 32768;

// Moves the window centred over its owner, inside the owner's work area.
void placeCentredOver(HWND window, HWND owner) {
  RECT own{}, ownerRect{};
  GetWindowRect(window, &own);
  GetWindowRect(owner, &ownerRect);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const WindowRect placed =
      centredOver({ownerRect.left, ownerRect.top, ownerRect.right - ownerRect.left, ownerRect.bottom - ownerRect.top},
                  own.right - own.left, own.bottom - own.top,
                  {work.left, work.top, work.right - work.left, work.bottom - work.top});
  SetWindowPos(window, nullptr, placed.x, placed.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// MessageBoxW and the common file dialogs place themselves; this moves the
// first window activated while it lives (the box or dialog it guards)
// centred over its owner, inside the owner's work area.
class CentreOverOwner {
 public:
  explicit CentreOverOwner(HWND owner) : owner_(owner) {
    if (!owner_) return;
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, onCbt, nullptr, GetCurrentThreadId());
  }
  ~CentreOverOwner() {
    if (hook_) UnhookWindowsHookEx(hook_);
    if (current_ == this) current_ = nullptr;
  }
  CentreOverOwner(const CentreOverOwner&) = delete;
  CentreOverOwner& operator=(const CentreOverOwner&) = delete;

 private:
  static LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
    CentreOverOwner* self = current_;
    if (!self) return CallNextHookEx(nullptr, code, wParam, lParam);
    const HHOOK hook = self->hook_;
    if (code == HCBT_ACTIVATE) {
      self->place(reinterpret_cast<HWND>(wParam));
      UnhookWindowsHookEx(self->hook_);
      self->hook_ = nullptr;
      current_ = nullptr;
    }
    return CallNextHookEx(hook, code, wParam, lParam);
  }

  void place(HWND window) const { placeCentredOver(window, owner_); }

  static inline thread_local CentreOverOwner* current_ = nullptr;
  HWND owner_;
  HHOOK hook_ = nullptr;
};

UINT boxStyle(Buttons buttons, Icon icon) {
  UINT style = buttons == Buttons::YesNo ? MB_YESNO : MB_OK;
  switch (icon) {
    case Icon::Plain: break;
    case Icon::Information: style |= MB_ICONINFORMATION; break;
    case Icon::Stop: style |= MB_ICONSTOP; break;
  }
  return style;
}

// The open dialog's preview: a child template of the system's dialog whose
// stc32 control stands for the system's own controls, with the preview, an
// owner-drawn static, to their right. Sizes are in dialog units.
constexpr WORD kStandardControlsId = 0x045f;  // stc32
constexpr WORD kPreviewId = 0x0500;
constexpr short kStandardWidth = 200, kStandardHeight = 150, kPreviewSide = 110, kGap = 4;
// The timer that waits for the preview's drawing to settle (painted reports only).
constexpr UINT_PTR kPreviewPaintedTimer = 0x7451;

// One dialog's state, which its hook keeps in the hook window.
struct FileDialogState {
  const Win32Ui* ui = nullptr;
  bool preview = false;
  HBITMAP shown = nullptr;  // the preview's picture, if any
  std::string shownPath;    // the file it shows
  ~FileDialogState() {
    if (shown) DeleteObject(shown);
  }
};

// The template in memory that the system reads it from; WORDs throughout,
// each item starting on a DWORD.
class PreviewTemplate {
 public:
  PreviewTemplate() {
    std::vector<WORD> words;
    const auto put32 = [&words](DWORD value) {
      words.push_back(LOWORD(value));
      words.push_back(HIWORD(value));
    };
    const auto putItem = [&](DWORD style, short x, short y, short cx, short cy, WORD id) {
      if (words.size() % 2) words.push_back(0);
      put32(style);
      put32(0);
      for (const short v : {x, y, cx, cy}) words.push_back(static_cast<WORD>(v));
      words.push_back(id);
      words.insert(words.end(), {0xFFFF, 0x0082, 0, 0});  // the static class, no text, no creation data
    };
    put32(WS_CHILD | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL);
    put32(0);
    words.push_back(2);  // items
    for (const short v : {short{0}, short{0}, short(kStandardWidth + kGap + kPreviewSide + kGap), kStandardHeight})
      words.push_back(static_cast<WORD>(v));
    words.insert(words.end(), {0, 0, 0});  // no menu, the dialog class, no title
    putItem(WS_CHILD, 0, 0, kStandardWidth, kStandardHeight, kStandardControlsId);
    putItem(WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, kStandardWidth + kGap, 20, kPreviewSide, kPreviewSide, kPreviewId);
    memory_ = GlobalAlloc(GMEM_FIXED, words.size() * sizeof(WORD));
    if (memory_) std::memcpy(memory_, words.data(), words.size() * sizeof(WORD));
  }
  ~PreviewTemplate() {
    if (memory_) GlobalFree(memory_);
  }
  PreviewTemplate(const PreviewTemplate&) = delete;
  PreviewTemplate& operator=(const PreviewTemplate&) = delete;
  HGLOBAL handle() const { return memory_; }

 private:
  HGLOBAL memory_ = nullptr;
};

std::string windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return wide::narrow(text);
}

// What a common-dialog message gives back in a buffer: a path.
std::string dialogPath(HWND dialog, UINT message) {
  std::wstring path(kPathRoom, L'\0');
  const LRESULT length = SendMessageW(dialog, message, kPathRoom, reinterpret_cast<LPARAM>(path.data()));
  path.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
  return wide::narrow(path);
}

void showPreviewOf(HWND hook, FileDialogState& state) {
  const HWND pane = GetDlgItem(hook, kPreviewId);
  if (!pane || !state.ui->picturePreview) return;
  RECT area{};
  GetClientRect(pane, &area);
  if (state.shown) DeleteObject(state.shown);
  state.shownPath = dialogPath(GetParent(hook), CDM_GETFILEPATH);
  state.shown = state.ui->picturePreview(state.shownPath, area.right, area.bottom);
  InvalidateRect(pane, nullptr, TRUE);
}

void drawPreview(const DRAWITEMSTRUCT& item, const FileDialogState& state) {
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
  if (!state.shown) return;
  const HDC source = CreateCompatibleDC(item.hDC);
  const HGDIOBJ previous = SelectObject(source, state.shown);
  BITMAP size{};
  GetObjectW(state.shown, sizeof size, &size);
  BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, previous);
  DeleteDC(source);
}

// The dialog's hook (its window is a child of the dialog itself): once the
// dialog is up it reports the title and folder the system shows, and it
// keeps the preview, when there is one, on the selected file.
UINT_PTR CALLBACK fileDialogHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hook, GWLP_USERDATA, reinterpret_cast<const OPENFILENAMEW*>(lParam)->lCustData);
    return 0;
  }
  auto* state = reinterpret_cast<FileDialogState*>(GetWindowLongPtrW(hook, GWLP_USERDATA));
  if (!state) return 0;
  if (message == WM_DRAWITEM && wParam == kPreviewId) {
    drawPreview(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), *state);
    if (state->shown) watchPainting(hook, kPreviewPaintedTimer);
    return TRUE;
  }
  if (message == WM_TIMER && wParam == kPreviewPaintedTimer) {
    if (paintingSettled(hook, kPreviewPaintedTimer) && state->shown) reportPreviewPainted(state->shownPath);
    return TRUE;
  }
  if (message != WM_NOTIFY) return 0;
  switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
    case CDN_INITDONE: {
      const HWND dialog = GetParent(hook);
      // The preview made the dialog wider after it was placed.
      if (const HWND owner = GetWindow(dialog, GW_OWNER); owner && state->preview) placeCentredOver(dialog, owner);
      reportFileDialogShown(windowText(dialog), dialogPath(dialog, CDM_GETFOLDERPATH));
      break;
    }
    case CDN_SELCHANGE:
      if (state->preview) showPreviewOf(hook, *state);
      break;
  }
  return 0;
}

}  // namespace

std::wstring nativeFilter(const std::string& filter) {
  std::wstring native = wide::widen(filter);
  for (wchar_t& c : native)
    if (c == L'|') c = L'\0';
  // One NUL ends the last string, a second ends the list.
  native.push_back(L'\0');
  native.push_back(L'\0');
  return native;
}

Win32Ui::Win32Ui() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = postboxProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TessellixPostbox";
  RegisterClassW(&windowClass);  // fails harmlessly when a second object registers it again
  postbox_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             windowClass.hInstance, nullptr);
}

Win32Ui::~Win32Ui() {
  if (postbox_) DestroyWindow(postbox_);
}

void Win32Ui::post(std::function<void()> task) {
  auto* held = new std::function<void()>(std::move(task));
  if (!postbox_ || !PostMessageW(postbox_, kPostedTask, 0, reinterpret_cast<LPARAM>(held))) delete held;
}

HWND Win32Ui::owner() const {
  const HWND active = GetActiveWindow();
  return active ? active : mainWindow;
}

Answer Win32Ui::messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
  if (beforeMessages) beforeMessages();
  reportBox(caption, text);
  const HWND ownerWindow = owner();
  CentreOverOwner centred(ownerWindow);
  const int pressed = MessageBoxW(ownerWindow, wide::widen(text).c_str(), wide::widen(caption).c_str(),
                                  boxStyle(buttons, icon) | MB_SETFOREGROUND);
  switch (pressed) {
    case IDYES: return Answer::Yes;
    case IDNO: return Answer::No;
    default: return Answer::Ok;
  }
}

std::optional<std::string> Win32Ui::openFileDialog(const FileDialogSpec& spec) { return runFileDialog(spec, false); }
std::optional<std::string> Win32Ui::saveFileDialog(const FileDialogSpec& spec) { return runFileDialog(spec, true); }

std::optional<std::string> Win32Ui::runFileDialog(const FileDialogSpec& spec, bool save) {
  if (beforeMessages) beforeMessages();
  const std::wstring filter = nativeFilter(spec.filter);
  const std::wstring title = wide::widen(spec.title);
  const std::wstring initialFolder = wide::widePath(spec.initialFolder);
  const std::wstring defaultExtension = wide::widen(spec.defaultExtension);
  std::wstring path(kPathRoom, L'\0');
  const std::wstring preselected = wide::widePath(spec.fileName);
  if (preselected.size() < kPathRoom) preselected.copy(path.data(), preselected.size());

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner();
  dialog.lpstrFilter = spec.filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(spec.filterIndex);
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = kPathRoom;
  dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
  // The working folder stays where it was: a picture path typed by hand
  // keeps meaning the same file after a browse.
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_ENABLESIZING;
  dialog.lpfnHook = fileDialogHook;
  FileDialogState state;
  state.ui = this;
  state.preview = spec.preview && !save && picturePreview;
  dialog.lCustData = reinterpret_cast<LPARAM>(&state);
  const PreviewTemplate preview;
  if (state.preview && preview.handle()) {
    dialog.Flags |= OFN_ENABLETEMPLATEHANDLE;
    dialog.hInstance = static_cast<HINSTANCE>(preview.handle());
  }
  if (spec.hideReadOnly) dialog.Flags |= OFN_HIDEREADONLY;
  if (spec.pathMustExist) dialog.Flags |= OFN_PATHMUSTEXIST;
  if (spec.fileMustExist) dialog.Flags |= OFN_FILEMUSTEXIST;
  if (spec.overwritePrompt) dialog.Flags |= OFN_OVERWRITEPROMPT;

  const auto run = [&] {
    CentreOverOwner centred(dialog.hwndOwner);
    return save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
  };
  BOOL chosen = run();
  // The file last chosen may be gone or its name unusable now; the dialog
  // then refuses to open at all. It opens once more, on nothing.
  if (!chosen && CommDlgExtendedError() == FNERR_INVALIDFILENAME) {
    path.assign(kPathRoom, L'\0');
    chosen = run();
  }
  if (!chosen) {
    reportFileDialogClosed("");
    return std::nullopt;
  }
  const std::string chosenPath = wide::narrow(path.c_str());
  reportFileDialogClosed(chosenPath);
  return chosenPath;
}

void Win32Ui::setCursor(Cursor cursor) {
  cursor_ = cursor;
  // The windows keep showing it while the mouse moves: they answer
  // WM_SETCURSOR from cursor().
  SetCursor(LoadCursorW(nullptr, cursor == Cursor::Hourglass ? IDC_WAIT : IDC_ARROW));
}

void Win32Ui::processMessages() {
  if (duringLongWork) duringLongWork();
  if (beforeMessages) beforeMessages();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the loop that waits for it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (keyboardMessage && keyboardMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace tx::platform
