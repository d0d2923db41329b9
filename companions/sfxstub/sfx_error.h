#pragma once
// The one error type of the self-extractor: a damaged or incomplete file
// (kind Damaged: the faces then put the plain-words explanation first), or
// an unusable file, a refused member or a failed write. Its text is the
// technical line shown to the user.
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
  enum class Kind { Failed, Damaged };
  explicit SfxError(std::string what, Kind kind = Kind::Failed) : what_(std::move(what)), kind_(kind) {}
  const char* what() const noexcept override { return what_.c_str(); }
  Kind kind() const { return kind_; }

 private:
  std::string what_;
  Kind kind_;
};

// The file itself is damaged or cut short.
inline SfxError damagedFile(std::string what) { return SfxError(std::move(what), SfxError::Kind::Damaged); }

}  // namespace tx::sfxstub
