// The C++ library reports a misuse it detects (a string or vector grown past
// its limit, a position out of range, a failed allocation) by calling these
// functions. Its own versions throw std::length_error and its kin, which
// keep their text in the library's older copy-on-write string: linking them
// brings that whole second string implementation (about 30 KB) into the
// stub, which every puzzle carries. These throw the same kinds of failure
// as a small exception of ours; the stub's main function shows its text
// like that of any other failure. Allocation and cast failures keep their
// standard types.
#include <exception>
#include <new>
#include <typeinfo>

namespace {

class LibraryError final : public std::exception {
 public:
  explicit LibraryError(const char* what) : what_(what) {}
  const char* what() const noexcept override { return what_; }

 private:
  const char* what_;  // always a literal of the library's
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* what) { throw LibraryError(what); }
void __throw_domain_error(const char* what) { throw LibraryError(what); }
void __throw_invalid_argument(const char* what) { throw LibraryError(what); }
void __throw_length_error(const char* what) { throw LibraryError(what); }
void __throw_out_of_range(const char* what) { throw LibraryError(what); }
void __throw_runtime_error(const char* what) { throw LibraryError(what); }
void __throw_range_error(const char* what) { throw LibraryError(what); }
void __throw_overflow_error(const char* what) { throw LibraryError(what); }
void __throw_underflow_error(const char* what) { throw LibraryError(what); }
// The format's numbers are left out: its arguments are not kept.
void __throw_out_of_range_fmt(const char*, ...) { throw LibraryError("a position is out of range"); }

}  // namespace std
