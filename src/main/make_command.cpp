/*
 * Implements the make subcommand in two stages: parseMakeRequest turns the words into a checked
 * MakeRequest or an exit status, and makeFromRequest then drives a real Application over native
 * files and a console UI. The main window's controls are set as a user would set them.
 * Options-dialog edits are recorded as closures and applied only while a headless host shows that
 * dialog. Make Puzzle is then clicked. The exit status comes from what the last build reports, not
 * from the message boxes shown on the way.
 */
#include "platform/termination.h"
#include "main/make_command.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <variant>

#include "app/application.h"
#include "formats/puzzle_rules.h"
#include "platform/console_ui.h"

namespace tx::cli {

namespace {

// Printed after every usage error, and in front of the help text.
constexpr const char* kUsage =
    "usage: tessellix-cli make --picture PATH [--build web|windows|both] [--columns N] [--rows N]\n"
    "                          [--save-to PATH] [--completion PATH-OR-ADDRESS] [--opening PATH]\n"
    "                          [--sound PATH] [--repeat-sound] [--title TEXT] [--no-thumbnail]\n"
    "                          [--prescrambled] [--applet-only] [--no-mail-page] [--overwrite yes|no]\n"
    "                          [--for windows|linux] [--scale-to-fit]\n";

// Printed only for --help, after kUsage.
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
    "  --overwrite yes|no    the answer to \"File Exists\" for each file the puzzle would replace\n"
    "                        (default no: the file is kept and nothing is made)\n"
    "  --for SYSTEM          windows or linux: whose puzzle program to make (default windows)\n"
    "  --scale-to-fit        a picture too large to play: make the puzzle from a JPEG copy scaled\n"
    "                        to fit, written beside the outputs (the answer Yes to \"Picture Too Large\")\n\n"
    "Message boxes go to standard error as \"Caption: text\", the summary to standard output.\n"
    "Exit status: 0 when the puzzle was made, 1 after a failure, 2 for bad usage.\n";

// What the command line asks for, checked; applied by setting the controls.
struct MakeRequest {
  // Typed into the main picture box; when it is absent, makeFromRequest notices through the
  // disabled Make Puzzle button.
  std::string picture;
  // The name of the main-window radio button that is clicked, mapped from --build.
  std::string buildButton = "bothbutton";
  // Unset when the flag is absent, leaving the main window's own spin values as they are.
  std::optional<int> columns, rows;
  // Edits made in the options dialog, applied in the order given.
  std::vector<std::function<void(options::Toptmenu&)>> optionEdits;
  // Written into the options dialog's output box before the queued option edits run.
  std::optional<std::string> saveTo;
  // The preset answers for the "File Exists" and "Picture Too Large" boxes.
  bool overwrite = false;
  bool scaleToFit = false;
  package::PuzzleSystem system = package::PuzzleSystem::Windows;
};

// Returns 2 so every caller can return its result directly as the exit status.
int usageError(std::ostream& err, const std::string& problem) {
  err << "tessellix-cli make: " << problem << "\n" << kUsage;
  return 2;
}

// A count of columns or rows: a whole number in decimal, with an optional
// minus sign, clamped to [1, maximum] as the window's spin field clamps
// what is typed into it; however many digits it has, a number too large is
// the maximum. Nothing when the text is not a whole number.
std::optional<int> countOf(const std::string& text, int maximum) {
  // Examples: "-7" gives 1, "000" gives 1, "0012" gives 12, and "-" or "+5" give nothing, because
  // the digit check runs before the sign is used.
  const bool negative = !text.empty() && text.front() == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (negative) return 1;
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 1;  // zero
  // Ten or more significant digits may not fit an int, while nine always do, so std::stoi is never
  // asked to convert an out-of-range number.
  if (digits.size() - first > 9) return maximum;
  return std::clamp(std::stoi(digits.substr(first)), 1, maximum);
}

// Reads the command line into a request. Instead of one, the exit status:
// 0 after --help, 2 for bad usage.
std::variant<MakeRequest, int> parseMakeRequest(const Arguments& args, std::ostream& out, std::ostream& err) {
  // An empty word list is bad usage rather than a request for help.
  if (args.empty()) return usageError(err, "nothing to make");
  MakeRequest request;
  // Raw values are checked only after the loop, so for a repeated flag the last one given wins.
  std::string build = "both", overwrite = "no", system = "windows";
  std::optional<std::string> columns, rows;
  using Setter = std::function<void(const std::string&)>;
  // Wraps an options-dialog change with a copy of its value, to be run later on the dialog that
  // makeFromRequest creates.
  const auto edit = [&request](auto change) {
    return [&request, change](const std::string& value) {
      request.optionEdits.push_back([change, value](options::Toptmenu& o) { change(o, value); });
    };
  };
  // Flags that take a value.
  const std::map<std::string, Setter> valued = {
      {"--picture", [&](const std::string& v) { request.picture = v; }},
      {"--build", [&](const std::string& v) { build = v; }},
      {"--columns", [&](const std::string& v) { columns = v; }},
      {"--rows", [&](const std::string& v) { rows = v; }},
      {"--save-to", [&](const std::string& v) { request.saveTo = v; }},
      {"--completion", edit([](options::Toptmenu& o, const std::string& v) { o.closebox.setText(v); })},
      {"--opening", edit([](options::Toptmenu& o, const std::string& v) { o.openbox.setText(v); })},
      {"--sound", edit([](options::Toptmenu& o, const std::string& v) { o.soundbox.setText(v); })},
      {"--title", edit([](options::Toptmenu& o, const std::string& v) { o.titlebox.setText(v); })},
      {"--overwrite", [&](const std::string& v) { overwrite = v; }},
      {"--for", [&](const std::string& v) { system = v; }},
  };
  // Flags that stand alone: each one edit in the options dialog.
  const std::map<std::string, std::function<void(options::Toptmenu&)>> switches = {
      {"--repeat-sound", [](options::Toptmenu& o) { o.checkRadio(o.loopbutton); }},
      {"--no-thumbnail", [](options::Toptmenu& o) { o.thumbbox.checked = false; }},
      {"--prescrambled", [](options::Toptmenu& o) { o.prescrambledbox.checked = true; }},
      {"--applet-only", [](options::Toptmenu& o) { o.modernpagebox.checked = false; }},
      {"--no-mail-page", [](options::Toptmenu& o) { o.mailpagebox.checked = false; }},
  };

  // Switches and valued edits share one queue in command-line order, so later edits act after
  // earlier ones.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // --help ends the reading at once with status 0; an unknown flag before it has already
    // returned 2.
    if (flag == "--help") {
      out << kUsage << "\n" << kHelp;
      return 0;
    }
    // Not a dialog edit: it only presets the "Picture Too Large" answer.
    if (flag == "--scale-to-fit") {
      request.scaleToFit = true;
      continue;
    }
    if (auto s = switches.find(flag); s != switches.end()) {
      request.optionEdits.push_back(s->second);
      continue;
    }
    const auto v = valued.find(flag);
    if (v == valued.end()) return usageError(err, "unknown option '" + flag + "'");
    // The next word is taken whatever it is, so "--title --prescrambled" sets the title to
    // "--prescrambled".
    if (i + 1 >= args.size()) return usageError(err, "'" + flag + "' needs a value");
    v->second(args[++i]);
  }

  const std::map<std::string, std::string> buildButtons = {
      {"web", "webbutton"}, {"windows", "windowsbutton"}, {"both", "bothbutton"}};
  if (!buildButtons.contains(build)) return usageError(err, "--build takes web, windows or both");
  request.buildButton = buildButtons.at(build);
  if (overwrite != "yes" && overwrite != "no") return usageError(err, "--overwrite takes yes or no");
  request.overwrite = overwrite == "yes";
  const std::map<std::string, package::PuzzleSystem> systems = {{"windows", package::PuzzleSystem::Windows},
                                                                {"linux", package::PuzzleSystem::Linux}};
  if (!systems.contains(system)) return usageError(err, "--for takes windows or linux");
  request.system = systems.at(system);
  // The assignment inside the condition stores the clamped count. An out-of-range number becomes a
  // bound, and only text that is not a whole number is an error.
  if (columns && !(request.columns = countOf(*columns, formats::kMaxColumns)))
    return usageError(err, "--columns takes a whole number, 1 to " + std::to_string(formats::kMaxColumns));
  if (rows && !(request.rows = countOf(*rows, formats::kMaxRows)))
    return usageError(err, "--rows takes a whole number, 1 to " + std::to_string(formats::kMaxRows));
  return request;
}

// Sets the controls of the main window and the options dialog as a user
// would, then clicks Make Puzzle.
int makeFromRequest(const MakeRequest& request, std::ostream& out, std::ostream& err) {
  // The same start-up as the desktop program, with the console face of the UI.
  platform::NativeFiles files;
  const platform::CleanUpOnTermination cleanUp(files);
  files.sweepStaleFolders();
  platform::NativeShell shell;
  platform::ConsoleUi ui(out, err);
  // Both questions are answered from the command line without prompting, defaulting to No.
  ui.setAnswer("File Exists", request.overwrite ? platform::Answer::Yes : platform::Answer::No);
  ui.setAnswer("Picture Too Large", request.scaleToFit ? platform::Answer::Yes : platform::Answer::No);
  platform::Platform platform{files, shell, ui};
  app::Application application(platform);
  auto& main = application.pfmain;

  auto& options = application.optmenu;
  // The system radio is set before any main-window control changes.
  options.checkRadio(request.system == package::PuzzleSystem::Linux ? options.linuxsystembutton
                                                                    : options.windowssystembutton);
  // setText runs each control's onChange, as typing would.
  main.mainpicturebox.setText(request.picture);
  main.click(request.buildButton);
  if (request.columns) main.columns.setText(std::to_string(*request.columns));
  if (request.rows) main.rows.setText(std::to_string(*request.rows));
  // The options dialog is opened only when something in it has to change.
  if (request.saveTo || !request.optionEdits.empty()) {
    forms::HeadlessFormHost host;
    // Stands in for the user while the dialog is shown; the headless host closes it afterwards.
    host.whileShown = [&](forms::Form&) {
      if (request.saveTo) application.optmenu.outputbox.setText(*request.saveTo);
      for (const auto& change : request.optionEdits) change(application.optmenu);
    };
    // Restores main.formHost when the block ends, so later clicks use the host that was there
    // before.
    forms::ScopedFormHost scoped(main.formHost, host);
    main.click("optionbutton");
  }
  // A disabled Make Puzzle button is reported as a missing picture, with status 2.
  if (!main.compilebutton.enabled) return usageError(err, "--picture is needed");
  main.click("compilebutton");
  // Success is what the build says it made, whatever boxes it showed.
  const bool madeIt = main.lastBuild && main.lastBuild->madePuzzle();
  main.close();
  return madeIt ? 0 : 1;
}

}  // namespace

int runMakeCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
  auto parsed = parseMakeRequest(args, out, err);
  // An int in the variant is a finished exit status, from --help or bad usage.
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  return makeFromRequest(std::get<MakeRequest>(parsed), out, err);
}

}  // namespace tx::cli
