// The C++ runtime's default handler for an exception that nobody catches
// prints the exception's type, demangled: that pulls 45 KB of demangler into
// every program, which a GUI program without a console cannot show anyway.
// This one ends the program at once. (Every exception of ours is caught in
// the programs' main functions; this only covers a fault in that promise.)
#include <cstdlib>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
