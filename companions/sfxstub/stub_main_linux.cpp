// RozURI32.bin for Linux: the front of every Linux self-extracting puzzle
// program. Questions and messages go to the terminal.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "self_extract.h"

namespace {

using namespace tx::sfxstub;

// Questions go to the terminal; without one, or at its end, the answer is no.
class TerminalUser final : public StubUser {
 public:
  bool confirm(const std::string& question) override {
    if (!::isatty(STDIN_FILENO)) return false;
    std::fputs(question.c_str(), stderr);
    std::fflush(stderr);
    char answer[64];
    if (!std::fgets(answer, sizeof answer, stdin)) return false;
    const char* c = answer;
    while (*c == ' ' || *c == '\t') ++c;
    return *c == 'y' || *c == 'Y';
  }
  void inform(const SfxConfig& config) override {
    for (const std::string* text : {&config.caption, &config.infoTitle, &config.infoText})
      if (!text->empty()) std::fprintf(stderr, "%s\n", text->c_str());
  }
};

}  // namespace

int main(int argc, char** argv) {
  catchTermination();
  try {
    TerminalUser user;
    const auto status = selfExtract("/proc/self/exe", {argv + 1, argv + argc}, user);
    // The private folder is gone by now: the run ends as it was asked to.
    endIfRequested();
    if (status) return *status;
    std::fputs("RozURI32: nothing extracted\n", stderr);
  } catch (const std::exception& error) {
    endIfRequested();
    std::fprintf(stderr, "RozURI32: %s\n", error.what());
  } catch (...) {
    endIfRequested();
    std::fputs("RozURI32: unexpected failure\n", stderr);
  }
  return kStubFailed;
}
