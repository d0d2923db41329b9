#pragma once
// When a Win32 window's drawing has settled, for the painted reports (see
// ui_report.h). A window that starts drawing arms a timer; WM_TIMER comes
// only once no window of the thread has anything left to paint, and a look
// at the queue that finds it empty lets the system hand what was drawn to
// the screen (Wine copies its windows' pixels to the X server whenever a
// thread finds its queue empty). Until both hold, each tick tries again.
#include <windows.h>

namespace tx::platform {

// Something of `window` is being drawn: arms the timer `timer` on it when
// the painted reports are on; nothing otherwise.
void watchPainting(HWND window, UINT_PTR timer);
// For the window's WM_TIMER of that id: true once the drawing has settled
// and the screen has it, and the timer is then stopped.
bool paintingSettled(HWND window, UINT_PTR timer);

}  // namespace tx::platform
