/*
 * Implements the zip subcommand: parse reads the words into Options, with flags anywhere, the
 * first plain word as the archive and the rest as files. runZipCommand then configures a TZADEva
 * writer from them, keeping any prefix of an existing archive. It hooks the writer's end and skip
 * callbacks to count files dropped because their stored name was already taken, runs Zip and
 * prints how many files were added. The exit status is 2 for bad usage, 1 after an exception or a
 * file left out, and 0 otherwise.
 */
#include "platform/termination.h"
#include "main/zip_command.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "platform/console_ui.h"
#include "platform/files.h"
#include "zip/zip_writer.h"

namespace tx::zip {
namespace {

const char* const kUsage =
    "usage: tessellix-cli zip ARCHIVE FILE... [--level N] [--paths] [--recurse]\n"
    "                         [--action update|replace|freshen] [--exclude PAT] [--store PAT]\n";

const char* const kHelp =
    "Adds files to a zip archive (an existing archive is updated, keeping anything in front of it,\n"
    "such as a self-extracting program) and prints how many were added.\n"
    "  FILE          a path, a folder ending in \"/\", or a pattern with * ? <set>\n"
    "  --level N     0 stores, 1..9 deflate (default 6)\n"
    "  --paths       keep the folders of the files in the stored names\n"
    "  --recurse     patterns also search subfolders\n"
    "  --action A    update (default): newer files replace members; replace: listed files always\n"
    "                replace members; freshen: only members already in the archive are renewed\n"
    "  --exclude PAT leave out matching files (PAT with \"/\" is matched against the whole path)\n"
    "  --store PAT   store matching files without compression\n";

// Patterns in exclude and store keep their command-line order.
struct Options {
  std::string archive;
  std::vector<std::string> files;
  int level = 6;
  bool paths = false;
  bool recurse = false;
  TZipAction action = TZipAction::zaUpdate;
  std::vector<std::string> exclude;
  std::vector<std::string> store;
};

// Parses the words; an error text when they do not make a command.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& o) {
  static const std::map<std::string, TZipAction> kActions = {
      {"update", TZipAction::zaUpdate}, {"replace", TZipAction::zaReplace}, {"freshen", TZipAction::zaFreshen}};
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Takes the following word and advances i past it, so the loop does not read it again; at the
    // end of the words it gives nothing.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (word == "--paths") {
      o.paths = true;
    } else if (word == "--recurse") {
      o.recurse = true;
    } else if (word == "--level" || word == "--action" || word == "--exclude" || word == "--store") {
      const auto v = value();
      if (!v) return word + " needs a value";
      if (word == "--level") {
        // Only one digit is accepted, so "10" and "-1" are both rejected.
        if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '9') return "--level takes 0 to 9";
        o.level = (*v)[0] - '0';
      } else if (word == "--action") {
        const auto it = kActions.find(*v);
        if (it == kActions.end()) return "--action takes update, replace or freshen";
        o.action = it->second;
      } else {
        (word == "--exclude" ? o.exclude : o.store).push_back(*v);
      }
    } else if (word.rfind("--", 0) == 0) {
      return "unknown option " + word;
    } else {
      positional.push_back(word);
    }
  }
  // "a.zip" alone fails; "a.zip --paths b.txt" is accepted, because plain words may come between
  // flags.
  if (positional.size() < 2) return "an archive and at least one file are needed";
  o.archive = positional.front();
  o.files.assign(positional.begin() + 1, positional.end());
  return std::nullopt;
}

}  // namespace

int runZipCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help is given only when it is the sole word; "--help" among other words is reported as an
  // unknown option.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage << "\n" << kHelp;
    return 0;
  }
  Options options;
  if (const auto problem = parse(args, options)) {
    err << "tessellix-cli zip: " << *problem << "\n" << kUsage;
    return 2;
  }
  // Failures thrown by the writer become status 1 with their text on standard error.
  try {
    tx::platform::NativeFiles files;
    const tx::platform::CleanUpOnTermination cleanUp(files);
    files.sweepStaleFolders();
    tx::platform::ConsoleUi ui(out, err);
    TZADEva zip(files, ui);
    zip.SetZipName(options.archive);
    zip.PackLevel = options.level;
    zip.SetStorePaths(options.paths);
    zip.Recurse = options.recurse;
    zip.ZipAction = options.action;
    zip.ExcludeList = options.exclude;
    zip.NoCompressList = options.store;
    // A self-extracting archive stays one: its program and block are kept.
    zip.KeepPrefix = true;
    zip.FailWhenNothingMatches = true;
    // A file whose stored name another file has taken already is left
    // out; each one is named, and the command then fails.
    // A path listed twice (by name and by a pattern) is not left out.
    int leftOut = 0;
    // The paths written so far; a later duplicate-name skip of one of them is the same file listed
    // twice, so it is not counted.
    std::set<std::string> zipped;
    zip.OnEndZip = [&](TZADEva&, const std::string& path, std::uint64_t, std::uint64_t, std::uint64_t) {
      zipped.insert(path);
    };
    zip.OnSkippingFile = [&](TZADEva& writer, int reason, const std::string& path, int, bool&) {
      // Only duplicate-name skips count; the writer's other skip reasons pass silently.
      if (reason != kSkipDuplicateName || zipped.count(path)) return;
      ++leftOut;
      std::string name = writer.StoredNameOf(path);
      // Backslashes in the stored name are shown as "/".
      std::replace(name.begin(), name.end(), '\\', '/');
      err << "tessellix-cli zip: left out " << path << ": the name " << name << " is taken by another file\n";
    };
    zip.FilesList = options.files;
    const int added = zip.Zip();
    // The count is printed even when files were left out; the status then tells of the loss.
    out << added << (added == 1 ? " file" : " files") << " added to " << options.archive << "\n";
    return leftOut == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    err << "tessellix-cli zip: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tx::zip
