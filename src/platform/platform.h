#pragma once
// The platform services one running program uses, handed to the forms and
// operations that need them.
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/ui.h"

namespace tx::platform {

struct Platform {
  Files& files;
  Shell& shell;
  Ui& ui;
};

}  // namespace tx::platform
