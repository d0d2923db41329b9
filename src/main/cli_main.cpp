// tessellix-cli: the console front end. It runs the same form objects and
// operations as the desktop program, with the console face of the UI.
#include <cstring>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "formats/wide_text.h"
#endif

#include "main/cli_commands.h"
#include "main/make_command.h"
#include "main/zip_command.h"

namespace tx::cli {
namespace {

// Every subcommand of the front end, in the order --help lists them.
const Command kCommands[] = {
    {"make", "make a puzzle, as the Make Puzzle button does", &runMakeCommand},
    {"zip", "add files to a zip archive", &tx::zip::runZipCommand},
    {"help", "list the commands", nullptr},
};

void printUsage(std::ostream& out) {
  out << "usage: tessellix-cli COMMAND [OPTIONS...]\n\ncommands:\n";
  for (const auto& command : kCommands) out << "  " << command.name << "\t" << command.summary << "\n";
  out << "\n'tessellix-cli COMMAND --help' describes one command.\n";
}

int run(std::span<char*> words) {
  if (words.size() < 2 || std::strcmp(words[1], "--help") == 0 || std::strcmp(words[1], "help") == 0) {
    printUsage(words.size() < 2 ? std::cerr : std::cout);
    return words.size() < 2 ? 2 : 0;
  }
  for (const auto& command : kCommands) {
    if (command.run && words[1] == std::string_view(command.name)) {
      const Arguments args(words.begin() + 2, words.end());
      return command.run(args, std::cout, std::cerr);
    }
  }
  std::cerr << "tessellix-cli: unknown command '" << words[1] << "'\n";
  printUsage(std::cerr);
  return 2;
}

}  // namespace
}  // namespace tx::cli

#ifdef _WIN32
// Windows hands the arguments over as UTF-16; everything inside is UTF-8,
// and so is what the console is told to show.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(tx::wide::narrow(argv[i]));
  std::vector<char*> words;
  for (auto& text : texts) words.push_back(text.data());
  SetConsoleOutputCP(CP_UTF8);
  return tx::cli::run(words);
}
#else
int main(int argc, char** argv) { return tx::cli::run(std::span<char*>(argv, static_cast<std::size_t>(argc))); }
#endif
