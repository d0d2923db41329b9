#pragma once
// The platform services one running program uses, handed to the forms and
// operations that need them.
#include "platform/files.h"
#include "platform/mail.h"
#include "platform/shell.h"
#include "platform/ui.h"

namespace tx::platform {

struct Platform {
  Files& files;
  Shell& shell;
  Ui& ui;
  // The e-mail program hand-off; the system's own when none is given.
  MailClient* mail = nullptr;
};

}  // namespace tx::platform
