#include "platform/termination.h"
#include "main/make_command.h"

#include <functional>
#include <map>
#include <ostream>

#include "app/application.h"
#include "platform/console_ui.h"

namespace tx::cli {

namespace {

constexpr const char* kUsage =
    "usage: tessellix-cli make --picture PATH [--build web|windows|both] [--columns N] [--rows N]\n"
    "                          [--save-to PATH] [--completion PATH-OR-ADDRESS] [--opening PATH]\n"
    "                          [--sound PATH] [--repeat-sound] [--title TEXT] [--no-thumbnail]\n"
    "                          [--prescrambled] [--applet-only] [--no-mail-page] [--overwrite yes|no]\n"
    "                          [--for windows|linux]\n";

constexpr const char* kHelp =
    "Makes a puzzle as the Make Puzzle button does.\n\n"
    "  --picture PATH        the picture (BMP, JPEG, GIF, ...), as typed into Step 1\n"
    "  --build CHOICE        web, windows or both (default both)\n"
    "  --columns N           1 to 50 (default 4)\n"
    "  --rows N              1 to 40 (default 3)\n"
    "  --save-to PATH        the finished puzzle's path and name (default: beside the picture)\n"
    "  --completion X        a picture shown, or a web address opened, when the puzzle is solved\n"
    "  --opening PATH        a picture shown before the puzzle starts\n"
    "  --sound PATH          a sound played with the puzzle\n"
    "  --repeat-sound        repeat the sound instead of playing it once\n"
    "  --title TEXT          the puzzle window's caption\n"
    "  --no-thumbnail        the player may not show a thumbnail\n"
    "  --prescrambled        the pieces start scrambled\n"
    "  --applet-only         the page does not load puzzle.js (the page as before it)\n"
    "  --no-mail-page        no one-file page for e-mail; Send To A Friend as before it\n"
    "  --overwrite yes|no    the answer to \"File Exists\" (default no)\n"
    "  --for SYSTEM          windows or linux: whose puzzle program to make (default windows)\n\n"
    "Message boxes go to standard error as \"Caption: text\", the summary to standard output.\n"
    "Exit status: 0 when the puzzle was made, 1 after a failure, 2 for bad usage.\n";

struct MakeRequest {
  std::string picture;
  std::string build = "both";
  std::optional<std::string> columns, rows;
  // Edits made in the options dialog, applied in the order given.
  std::vector<std::function<void(options::Toptmenu&)>> optionEdits;
  std::optional<std::string> saveTo;
  std::string overwrite = "no";
  std::string system = "windows";
};

int usageError(std::ostream& err, const std::string& problem) {
  err << "tessellix-cli make: " << problem << "\n" << kUsage;
  return 2;
}

}  // namespace

int runMakeCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
  MakeRequest request;
  using Setter = std::function<void(MakeRequest&, const std::string&)>;
  const auto edit = [](auto change) {
    return [change](MakeRequest& r, const std::string& value) {
      r.optionEdits.push_back([change, value](options::Toptmenu& o) { change(o, value); });
    };
  };
  // Flags that take a value.
  const std::map<std::string, Setter> valued = {
      {"--picture", [](MakeRequest& r, const std::string& v) { r.picture = v; }},
      {"--build", [](MakeRequest& r, const std::string& v) { r.build = v; }},
      {"--columns", [](MakeRequest& r, const std::string& v) { r.columns = v; }},
      {"--rows", [](MakeRequest& r, const std::string& v) { r.rows = v; }},
      {"--save-to", [](MakeRequest& r, const std::string& v) { r.saveTo = v; }},
      {"--completion", edit([](options::Toptmenu& o, const std::string& v) { o.closebox.setText(v); })},
      {"--opening", edit([](options::Toptmenu& o, const std::string& v) { o.openbox.setText(v); })},
      {"--sound", edit([](options::Toptmenu& o, const std::string& v) { o.soundbox.setText(v); })},
      {"--title", edit([](options::Toptmenu& o, const std::string& v) { o.titlebox.setText(v); })},
      {"--overwrite", [](MakeRequest& r, const std::string& v) { r.overwrite = v; }},
      {"--for", [](MakeRequest& r, const std::string& v) { r.system = v; }},
  };
  // Flags that stand alone: each one edit in the options dialog.
  const std::map<std::string, std::function<void(options::Toptmenu&)>> switches = {
      {"--repeat-sound", [](options::Toptmenu& o) { o.checkRadio(o.loopbutton); }},
      {"--no-thumbnail", [](options::Toptmenu& o) { o.thumbbox.checked = false; }},
      {"--prescrambled", [](options::Toptmenu& o) { o.prescrambledbox.checked = true; }},
      {"--applet-only", [](options::Toptmenu& o) { o.modernpagebox.checked = false; }},
      {"--no-mail-page", [](options::Toptmenu& o) { o.mailpagebox.checked = false; }},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help") {
      out << kUsage << "\n" << kHelp;
      return 0;
    }
    if (auto s = switches.find(flag); s != switches.end()) {
      request.optionEdits.push_back(s->second);
      continue;
    }
    const auto v = valued.find(flag);
    if (v == valued.end()) return usageError(err, "unknown option '" + flag + "'");
    if (i + 1 >= args.size()) return usageError(err, "'" + flag + "' needs a value");
    v->second(request, args[++i]);
  }
  const std::map<std::string, std::string> buildButtons = {
      {"web", "webbutton"}, {"windows", "windowsbutton"}, {"both", "bothbutton"}};
  if (!buildButtons.contains(request.build)) return usageError(err, "--build takes web, windows or both");
  if (request.overwrite != "yes" && request.overwrite != "no") return usageError(err, "--overwrite takes yes or no");
  const std::map<std::string, package::PuzzleSystem> systems = {{"windows", package::PuzzleSystem::Windows},
                                                                {"linux", package::PuzzleSystem::Linux}};
  if (!systems.contains(request.system)) return usageError(err, "--for takes windows or linux");
  if (args.empty()) return usageError(err, "nothing to make");

  platform::NativeFiles files;
  const platform::CleanUpOnTermination cleanUp(files);
  files.sweepStaleFolders();
  platform::NativeShell shell;
  platform::ConsoleUi ui(out, err);
  ui.setAnswer("File Exists", request.overwrite == "yes" ? platform::Answer::Yes : platform::Answer::No);
  platform::Platform platform{files, shell, ui};
  app::Application application(platform);
  auto& main = application.pfmain;

  auto& options = application.optmenu;
  options.checkRadio(systems.at(request.system) == package::PuzzleSystem::Linux ? options.linuxsystembutton
                                                                              : options.windowssystembutton);
  // The controls, set as a user would set them.
  main.mainpicturebox.setText(request.picture);
  main.click(buildButtons.at(request.build));
  if (request.columns) main.columns.setText(*request.columns);
  if (request.rows) main.rows.setText(*request.rows);
  if (request.saveTo || !request.optionEdits.empty()) {
    forms::HeadlessFormHost host;
    host.whileShown = [&](forms::Form&) {
      if (request.saveTo) application.optmenu.outputbox.setText(*request.saveTo);
      for (const auto& change : request.optionEdits) change(application.optmenu);
    };
    forms::ScopedFormHost scoped(main.formHost, host);
    main.click("optionbutton");
  }
  if (!main.compilebutton.enabled) return usageError(err, "--picture is needed");
  main.click("compilebutton");
  // Success is what the build says it made, whatever boxes it showed.
  const bool madeIt = main.lastBuild && main.lastBuild->madePuzzle();
  main.close();
  return madeIt ? 0 : 1;
}

}  // namespace tx::cli
