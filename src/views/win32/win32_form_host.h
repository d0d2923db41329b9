#pragma once
// The Win32 view of the toolkit-free forms, beside the FLTK one: each shown
// form gets a dialog window of native controls (buttons, edits, up-down
// spin controls, radio buttons, group boxes, labels, check boxes). The main
// form runs the message loop until it closes; other forms are shown modally
// over it.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>

#include "forms/form_host.h"
#include "views/win32/fonts.h"
#include "platform/win32_ui.h"

namespace tx::win32view {

class FormWindow;

class Win32FormHost : public forms::FormHost {
 public:
  explicit Win32FormHost(platform::Win32Ui& ui);
  ~Win32FormHost() override;

  // Shows the main form and runs the message loop until it is closed.
  void runMain(forms::Form& form);
  void showModal(forms::Form& form) override;
  int screenWidth() const override;
  int screenHeight() const override;
  int frameHeight() const override;

  // Brings every window up to date with its form; hides closed forms.
  void refreshAll() override;
  // Gives a message to the dialog keyboard handling (Tab, arrows, Escape)
  // of the form window it is for; true when that took it.
  bool keyboardMessage(MSG& message);

  const platform::Win32Ui& ui() const { return ui_; }
  const FontSet& fonts() const { return fonts_; }
  const DpiScale& scale() const { return scale_; }

 private:
  FormWindow& windowFor(forms::Form& form);
  // Dispatches messages until the form is closed or the program quits.
  void runUntilClosed(const forms::Form& form);

  platform::Win32Ui& ui_;
  DpiScale scale_ = DpiScale::ofScreen();
  FontSet fonts_{scale_};
  std::map<forms::Form*, std::unique_ptr<FormWindow>> windows_;
  HWND main_ = nullptr;
};

}  // namespace tx::win32view
