/*
 * Runs one event handler, reports a thrown std::exception in a stop-icon message box when a
 * reporter is set, then refreshes all windows.
 */
#include "forms/form_host.h"

#include <exception>

#include "formats/app_info.h"

namespace tx::forms {

void FormHost::runHandler(const std::function<void()>& handler) {
  if (!failures_) {
    handler();
    refreshAll();
    return;
  }
  try {
    handler();
  } catch (const std::exception& error) {
    failures_->messageBox(error.what(), formats::kApplicationTitle, platform::Buttons::Ok, platform::Icon::Stop);
  }
  refreshAll();
}

}  // namespace tx::forms
