#pragma once
// The FLTK view of the toolkit-free forms, the Linux face beside the Win32
// one. Each shown form gets a window whose widgets are made from its
// controls; widget events go to the form's handlers through the shared
// host's runHandler, and after every event all windows are refreshed from
// their forms, which stay the single source of truth.
#include <map>
#include <memory>

#include "forms/form_host.h"
#include "platform/fltk_ui.h"

class Fl_Double_Window;
class Fl_Widget;

namespace tx::view {

class FormWindow;

class FltkFormHost : public forms::FormHost {
 public:
  explicit FltkFormHost(platform::FltkUi& ui);
  ~FltkFormHost() override;

  // Shows the main form and runs the event loop until it is closed.
  void runMain(forms::Form& form);
  void showModal(forms::Form& form) override;
  int screenWidth() const override;
  int screenHeight() const override;
  int frameHeight() const override;

  // Brings every window up to date with its form; hides closed forms.
  void refreshAll() override;

 private:
  FormWindow& windowFor(forms::Form& form);
  std::map<forms::Form*, std::unique_ptr<FormWindow>> windows_;
};

}  // namespace tx::view
