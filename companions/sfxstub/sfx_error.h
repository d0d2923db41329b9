#pragma once
// The one error kind of the self-extractor: a damaged or unusable file, a
// refused member, or a failed write. Its text is the line shown to the user.
//
// It keeps its text in a std::string of its own rather than deriving from
// std::runtime_error: the standard error classes keep theirs in the C++
// library's older copy-on-write string, and using them links that whole
// second string implementation into the Windows stub, which every puzzle
// carries.
#include <exception>
#include <string>
#include <utility>

namespace tx::sfxstub {

class SfxError : public std::exception {
 public:
  explicit SfxError(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

}  // namespace tx::sfxstub
