#pragma once
// Shows forms modally. The window hosts (FLTK on Linux, native controls on
// Windows) implement it with real windows; tests and the console front end
// use HeadlessFormHost, which runs a script on the shown form (or nothing)
// and closes it.
#include <functional>
#include <string>
#include <vector>

#include "forms/form.h"
#include "platform/ui.h"

namespace tx::forms {

class FormHost {
 public:
  // `failures`: where a failing handler is reported; without one a failure
  // goes on to the caller.
  explicit FormHost(platform::Ui* failures = nullptr) : failures_(failures) {}
  virtual ~FormHost() = default;
  // Shows the form (its onShow runs) and returns when it is closed.
  virtual void showModal(Form& form) = 0;
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  // The height the window frame adds to a client area.
  virtual int frameHeight() const = 0;
  // Brings every shown window up to date with its form.
  virtual void refreshAll() {}

  // How every window event reaches a form: the handler runs, a failure is
  // shown as the program's error report (its text, the application title,
  // OK and the stop icon), and the windows then show the forms as they
  // are. A failure must not unwind through the toolkit's event loop, which
  // would end the program for one failed command.
  void runHandler(const std::function<void()>& handler);

 private:
  platform::Ui* failures_;
};

class HeadlessFormHost : public FormHost {
 public:
  // Runs while the form is shown, standing in for the user; then the form closes.
  std::function<void(Form&)> whileShown;
  std::vector<std::string> shownCaptions;
  int screenW = 1024, screenH = 768, frameH = 0;

  using FormHost::FormHost;
  void showModal(Form& form) override {
    shownCaptions.push_back(form.caption);
    form.show();
    if (whileShown) whileShown(form);
    if (form.shown) form.close();
  }
  int screenWidth() const override { return screenW; }
  int screenHeight() const override { return screenH; }
  int frameHeight() const override { return frameH; }
};

// Puts a host in place for one scope, and the one that was there back at its end.
class ScopedFormHost {
 public:
  ScopedFormHost(FormHost*& slot, FormHost& host) : slot_(slot), previous_(slot) { slot_ = &host; }
  ~ScopedFormHost() { slot_ = previous_; }
  ScopedFormHost(const ScopedFormHost&) = delete;
  ScopedFormHost& operator=(const ScopedFormHost&) = delete;

 private:
  FormHost*& slot_;
  FormHost* previous_;
};

}  // namespace tx::forms
