#include "platform/window_placement.h"

#include <algorithm>

namespace tx::platform {

WindowRect centredOver(const WindowRect& owner, int width, int height, const WindowRect& screen) {
  int x = owner.x + (owner.width - width) / 2;
  int y = owner.y + (owner.height - height) / 2;
  // Kept on the screen, its top left corner first, so that the title bar
  // stays reachable even when the window is larger than the screen.
  x = std::max(screen.x, std::min(x, screen.x + screen.width - width));
  y = std::max(screen.y, std::min(y, screen.y + screen.height - height));
  return {x, y, width, height};
}

}  // namespace tx::platform
