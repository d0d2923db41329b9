/*
 * Keeps one FormWindow per form in a map keyed by the form's address, each made on first use, and
 * hooks the host into the platform UI: every window is refreshed before messages are taken, and
 * keyboard messages go to the dialog handling of the window they belong to. runMain records the
 * first form's window as the main window. showModal owns its window by the active window, or by
 * the main one when none is active. Both run a nested message loop until the form's shown flag
 * drops, then refresh every window.
 */
#include "views/win32/win32_form_host.h"

#include <commctrl.h>

#include "views/win32/form_window.h"

namespace tx::win32view {

Win32FormHost::Win32FormHost(platform::Win32Ui& ui) : FormHost(&ui), ui_(ui) {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&classes);
  // Both hooks capture this; the destructor clears them, so the UI is left holding no call into a
  // destroyed host.
  ui_.beforeMessages = [this] { refreshAll(); };
  ui_.keyboardMessage = [this](MSG& message) { return keyboardMessage(message); };
}

Win32FormHost::~Win32FormHost() {
  ui_.beforeMessages = nullptr;
  ui_.keyboardMessage = nullptr;
  ui_.mainWindow = nullptr;
}

FormWindow& Win32FormHost::windowFor(forms::Form& form) {
  // operator[] inserts an empty slot before FormWindow is built, so a refresh during that
  // construction meets a null window, which refreshAll skips.
  auto& slot = windows_[&form];
  // The first window made is the main window; the others stay above it.
  if (!slot) slot = std::make_unique<FormWindow>(form, *this, main_, main_ == nullptr);
  return *slot;
}

void Win32FormHost::refreshAll() {
  for (auto& [form, window] : windows_)
    if (window) window->refresh();  // none while a window is still being made
}

bool Win32FormHost::keyboardMessage(MSG& message) {
  if (!message.hwnd) return false;
  // A message for a child control is matched by its top-level window, the dialog holding the
  // control.
  const HWND root = GetAncestor(message.hwnd, GA_ROOT);
  for (auto& [form, window] : windows_)
    if (window && window->handle() == root) return IsDialogMessageW(root, &message) != FALSE;
  return false;
}

void Win32FormHost::runUntilClosed(const forms::Form& form) {
  MSG message;
  while (form.shown) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // -1 is GetMessageW's error result; the loop ends with the form possibly still shown, which
    // showModal then closes.
    if (got == -1) break;
    if (got == 0) {
      // Left for an outer loop, if there is one.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    // IsDialogMessageW dispatches what it takes, so such a message skips translation and dispatch
    // here.
    if (keyboardMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32FormHost::runMain(forms::Form& form) {
  FormWindow& window = windowFor(form);
  // Set after windowFor, so that call still saw main_ as null for the first form and made this the
  // main window.
  main_ = window.handle();
  ui_.mainWindow = main_;
  form.show();
  window.refresh();
  window.show(nullptr);
  runUntilClosed(form);
  refreshAll();
}

void Win32FormHost::showModal(forms::Form& form) {
  const HWND active = GetActiveWindow();
  const HWND owner = active ? active : main_;
  FormWindow& window = windowFor(form);
  form.show();
  window.moveToFormTop();
  window.refresh();
  window.show(owner);
  runUntilClosed(form);
  // A loop ended by quit or error leaves the form shown; closing it here means the caller always
  // gets it back closed.
  if (form.shown) form.close();
  refreshAll();
}

// In the forms' design units, like everything the forms see.
int Win32FormHost::screenWidth() const { return scale_.toDesign(GetSystemMetrics(SM_CXSCREEN)); }
int Win32FormHost::screenHeight() const { return scale_.toDesign(GetSystemMetrics(SM_CYSCREEN)); }
int Win32FormHost::frameHeight() const { return scale_.toDesign(FormWindow::frameHeight()); }

}  // namespace tx::win32view
