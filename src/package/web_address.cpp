/*
 * Forwards to the players' shared rule and adds no checks of its own.
 */
#include "package/web_address.h"

#include "formats/puzzle_rules.h"

namespace tx::package {

bool isWebAddress(const std::string& completion) { return formats::isWebAddress(completion); }

}  // namespace tx::package
