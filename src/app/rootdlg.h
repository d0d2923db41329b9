#pragma once
// The common base dialog form. One instance is created hidden at start-up
// and never shown; the main window and the options dialog copy its colour,
// the program's light beige, whenever they are shown.
#include "forms/form.h"

namespace tx::app {

class Trootdlg : public forms::Form {
 public:
  Trootdlg() : Form("", 0, 0) { color = {220, 208, 192}; }
};

}  // namespace tx::app
