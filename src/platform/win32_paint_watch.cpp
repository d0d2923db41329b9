#include "platform/win32_paint_watch.h"

#include "platform/ui_report.h"

namespace tx::platform {

void watchPainting(HWND window, UINT_PTR timer) {
  if (paintReporting()) SetTimer(window, timer, USER_TIMER_MINIMUM, nullptr);
}

bool paintingSettled(HWND window, UINT_PTR timer) {
  // A modal loop may take the timer with a filter that leaves paints behind.
  if (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT) return false;
  MSG waiting;
  if (PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE)) return false;
  KillTimer(window, timer);
  GdiFlush();
  return true;
}

}  // namespace tx::platform
