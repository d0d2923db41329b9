#pragma once
// The one error kind of the self-extractor: a damaged or unusable file, a
// refused member, or a failed write. Its text is the line shown to the user.
#include <stdexcept>
#include <string>

namespace tx::sfxstub {

class SfxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tx::sfxstub
