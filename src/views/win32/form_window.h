#pragma once
// One form shown as a Win32 dialog window: a dialog made from an empty
// in-memory template, with one native child per control at its layout
// position (client pixels). Control notifications go to the form's
// handlers; after each, the host brings every window up to date with its
// form, which stays the single source of truth.
#include <windows.h>

#include <string>
#include <vector>

#include "forms/form.h"

namespace tx::win32view {

class Win32FormHost;

class FormWindow {
 public:
  // `owner`: the window this one stays above (the main window for dialogs).
  FormWindow(forms::Form& form, Win32FormHost& host, HWND owner, bool mainWindow);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  HWND handle() const { return window_; }
  forms::Form& form() { return form_; }

  // Shows the window; while it is shown `modalOwner` (if any) takes no input.
  void show(HWND modalOwner);
  // Moves the window to the top its form asks for, keeping its left.
  void moveToFormTop();
  // Brings the window and its controls up to date; hides a closed form.
  void refresh();
  // The height the dialog frame adds to a client area.
  static int frameHeight();

 private:
  struct Item {
    forms::Control* control = nullptr;
    HWND window = nullptr;
    HWND arrows = nullptr;  // spin edits: the up-down control
    std::string shownCaption;
  };

  static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR onMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void onCommand(int id, int code);
  INT_PTR colourFor(HWND control, HDC dc);
  bool setCursorFor(HWND control);

  void createControls();
  void createControl(forms::Control& control, bool startsGroup);
  Item* itemFor(HWND control);
  Item* itemFor(int id);
  void refreshItem(Item& item);
  forms::Rect shownRect(const Item& item) const;
  int wrappedHeight(HFONT font, const std::string& caption, int width) const;
  void fitWrappedCaption(Item& item);
  // The form's client size, on the screen.
  void setClientSize();
  void updateBrush();

  forms::Form& form_;
  Win32FormHost& host_;
  HWND window_ = nullptr;
  std::vector<Item> items_;
  HBRUSH brush_ = nullptr;
  forms::Rgb brushColour_;
  HWND disabledOwner_ = nullptr;
  bool refreshing_ = false;
  // The painted reports are on: each drawing of the window is reported once it has settled.
  const bool reportsPainting_;
};

}  // namespace tx::win32view
