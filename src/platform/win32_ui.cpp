#include "platform/win32_ui.h"

#include <cderr.h>
#include <commdlg.h>

#include "platform/ui_report.h"
#include "formats/wide_text.h"
#include "platform/window_placement.h"

namespace tx::platform {

namespace {

// The longest path a file dialog hands back, in UTF-16 units.
constexpr DWORD kPathRoom = 32768;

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

  void place(HWND window) const {
    RECT own{}, ownerRect{};
    GetWindowRect(window, &own);
    GetWindowRect(owner_, &ownerRect);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const WindowRect placed =
        centredOver({ownerRect.left, ownerRect.top, ownerRect.right - ownerRect.left, ownerRect.bottom - ownerRect.top},
                    own.right - own.left, own.bottom - own.top,
                    {work.left, work.top, work.right - work.left, work.bottom - work.top});
    SetWindowPos(window, nullptr, placed.x, placed.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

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

// The dialog's hook: once the dialog is up, it reports its title and the
// folder it shows as the system has them (the hook's window is a child of
// the dialog itself).
UINT_PTR CALLBACK fileDialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != CDN_INITDONE) return 0;
  const HWND dialog = GetParent(hook);
  std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(dialog)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(dialog, title.data(), static_cast<int>(title.size()))));
  std::wstring folder(kPathRoom, L'\0');
  const LRESULT length = SendMessageW(dialog, CDM_GETFOLDERPATH, kPathRoom, reinterpret_cast<LPARAM>(folder.data()));
  folder.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
  reportFileDialogShown(wide::narrow(title), wide::narrow(folder));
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
