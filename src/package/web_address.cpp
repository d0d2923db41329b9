#include "package/web_address.h"

#include "platform/paths.h"

namespace tx::package {

bool isWebAddress(const std::string& completion) {
  const std::string lower = paths::lowerAZ(completion);
  for (const char* marker : {"http://", "https://", "www."})
    if (lower.find(marker) != std::string::npos) return true;
  return false;
}

}  // namespace tx::package
