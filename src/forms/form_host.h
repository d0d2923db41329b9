#pragma once
// Shows forms modally. The FLTK view implements it with a real window; tests
// and the console front end use HeadlessFormHost, which runs a script on the
// shown form (or nothing) and closes it.
#include <functional>
#include <vector>

#include "forms/form.h"

namespace tx::forms {

class FormHost {
 public:
  virtual ~FormHost() = default;
  // Shows the form (its onShow runs) and returns when it is closed.
  virtual void showModal(Form& form) = 0;
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  // The height the window frame adds to a client area.
  virtual int frameHeight() const = 0;
};

class HeadlessFormHost : public FormHost {
 public:
  // Runs while the form is shown, standing in for the user; then the form closes.
  std::function<void(Form&)> whileShown;
  std::vector<std::string> shownCaptions;
  int screenW = 1024, screenH = 768, frameH = 0;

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
