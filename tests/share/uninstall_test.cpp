// Uninstall by who put the program there, each case laid out as the files
// that install leaves: dpkg's list of a package's files (the Debian
// package), the installer's uninstaller beside the program (Windows Setup),
// or nothing but the program folder (a copy the user put somewhere).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "share/uninstall.h"
#include "support/platform_fixture.h"

namespace tx::share {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using tx::testing::PlatformFixture;
using tx::testing::readFile;
using tx::testing::TempDir;
using tx::testing::writeFile;

namespace fs = std::filesystem;

// The program folder as the program ships, the program file among them.
void layOutProgramFolder(const std::string& folder, const std::string& programName) {
  // The "linux" subfolder must exist before the loop below writes "linux/tx.exe" into it.
  fs::create_directories(folder + "linux");
  // Each shipped file holds its own name as its content, so a later check such as readFile(folder
  // + "puzzle.js") == "puzzle.js" shows the file was left as it was.
  for (const char* name : {"tessellix-cli", "tx.exe", "runtime.dll", "RozURI32.bin", "puzzle.class", "puzzle.js",
                           "puzinstruct.html", "example.jpg", "linux/tx.exe"})
    writeFile(folder + name, name);
  // The program's name depends on the case. The Setup layout uses "tessellix.exe", packages use
  // "tessellix", and loose copies keep the file name taken from programPath.
  writeFile(folder + programName, "the program");
  // This file did not ship with the program. Cases expect it never to be named among the files
  // left behind ("my holiday.jpg" is in notSaying) and never to be removed.
  writeFile(folder + "my holiday.jpg", "the user's own file");
}

// What dpkg keeps for an installed package: "<name>.list", every path it
// installed, folders included, one a line; and other packages' lists.
void layOutDpkgRecords(const std::string& root, const std::string& listName, const std::string& ourPrefix) {
  // root must end in a separator, because every path here is joined to it by plain concatenation.
  const std::string info = root + "var/lib/dpkg/info/";
  fs::create_directories(info);
  // These are other packages' lists, so finding the owner means matching the program path inside a
  // list, not just finding any list. "libc6:amd64.list" shows the "name:arch.list" form.
  writeFile(info + "adduser.list", "/.\n/usr\n/usr/sbin\n/usr/sbin/adduser\n");
  writeFile(info + "libc6:amd64.list", "/.\n/usr\n/usr/lib\n/usr/lib/x86_64-linux-gnu/libc.so.6\n");
  // This file names the program path but is not a ".list" file, so it must not make the program
  // count as packaged.
  writeFile(info + "adduser.md5sums", "0000  " + ourPrefix + "/lib/tessellix/tessellix\n");  // no list
  // An empty listName leaves only other packages' records, so no package owns the program. This is
  // the layout for a loose copy.
  if (listName.empty()) return;
  // Every ancestor folder is listed too, starting from "/.", as dpkg writes it.
  std::string list = "/.\n/usr\n/usr/bin\n/usr/bin/tessellix\n/usr/bin/tessellix-cli\n/usr/lib\n";
  // With ourPrefix "/usr", the empty name yields "/usr/lib/tessellix" and the others yield
  // "/usr/lib/tessellix/tessellix", "/usr/lib/tessellix/linux/tx.exe" and so on.
  for (const char* name : {"", "/tessellix", "/tessellix-cli", "/puzzle.js", "/linux", "/linux/tx.exe"})
    list += ourPrefix + "/lib/tessellix" + name + "\n";
  list += "/usr/share/applications/org.tessellix.Tessellix.desktop\n";
  writeFile(info + listName, list);
  fs::create_directories(root + "usr/bin");
  // The link is relative, so it resolves inside the simulated root rather than against the real
  // /usr/lib.
  fs::create_symlink("../lib/tessellix/tessellix", root + "usr/bin/tessellix");
}

// Each row gives the layout to build and the answer to queue. It then gives the expected return
// value, whether the program is deleted, what program is started and what the final box shows.
struct UninstallCase {
  const char* name;
  std::string programPath;  // below the simulated root
  std::function<void(const std::string& root, const std::string& program)> layOut;
  // When set, the first box must be the Yes/No question and this answer is queued for it. When
  // unset, no answer is queued.
  std::optional<Answer> answer;  // to "Are you sure...?", when it is asked
  // Makes the fake shell report that starting the program failed.
  bool startFails = false;
  // What must come of it.
  bool deleted = false;
  // The value uninstall must return.
  bool ends = false;
  std::string startedBelowRoot;  // the program started, below the root; empty: none
  std::string caption;           // of the one box after the question; empty: none
  Icon icon = Icon::Plain;
  // Each part must appear somewhere in the text. "{root}" is replaced by the simulated root first.
  std::vector<std::string> saying;      // parts of that box's text ({root} for the root)
  // Matched literally, without "{root}" expansion.
  std::vector<std::string> notSaying;
};

std::string withRoot(std::string text, const std::string& root) {
  // 6 is the length of "{root}". For example, "{root}Programs/" with root "/tmp/a/" becomes
  // "/tmp/a/Programs/".
  for (std::size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

std::vector<UninstallCase> uninstallCases() {
  // No dpkg records are written here, so only the uninstaller beside the program marks it as
  // installed by Setup.
  const auto setup = [](const std::string&, const std::string& program) {
    const std::string folder = fs::path(program).parent_path().string() + "/";
    layOutProgramFolder(folder, "tessellix.exe");
    writeFile(folder + "Uninstall.exe", "the installer's uninstaller");
  };
  const auto loose = [](const std::string& root, const std::string& program) {
    // The program keeps the file name from its case. Records exist, but none of them list it.
    layOutProgramFolder(fs::path(program).parent_path().string() + "/", fs::path(program).filename().string());
    layOutDpkgRecords(root, "", "/usr");  // other packages only
  };
  const std::vector<std::string> nothingDeleted{"Nothing has been deleted."};
  // The fields are filled in declaration order: name, programPath, layOut, answer, startFails,
  // deleted, ends, startedBelowRoot, caption, icon, saying, notSaying.
  std::vector<UninstallCase> cases = {
      {"Windows Setup: its uninstaller is started, the program ends", "Programs/Tessellix/tessellix.exe", setup, {},
       false, false, true, "Programs/Tessellix/Uninstall.exe", "", Icon::Plain, {}, {}},
      {"Windows Setup, the uninstaller does not start: said, nothing deleted", "Programs/Tessellix/tessellix.exe",
       setup, {}, true, false, false, "Programs/Tessellix/Uninstall.exe", kUninstallCaption, Icon::Stop,
       {"The uninstaller {root}Programs/Tessellix/Uninstall.exe could not be started.", "Nothing has been deleted."},
       {}},
      {"a copy: No leaves it", "Downloads/tessellix/tessellix", loose, Answer::No, false, false, false, "", "",
       Icon::Plain, {}, {}},
      {"a copy: Yes deletes the program file and names what is left", "Downloads/tessellix/tessellix", loose,
       Answer::Yes, false, true, true, "", "Tessellix", Icon::Plain,
       {"Tessellix has been removed.\r\n\r\nDeleted: {root}Downloads/tessellix/tessellix\r\n\r\n",
        "Left in {root}Downloads/tessellix/, the files that came with it: RozURI32.bin, example.jpg, linux/, "
        "puzinstruct.html, puzzle.class, puzzle.js, runtime.dll, tessellix-cli, tx.exe.",
        "The puzzles you made stay where they are."},
       {"my holiday.jpg"}},
  };
#ifndef _WIN32
  const auto package = [](const char* listName, const char* prefix) {
    // The lambda captures listName and prefix by value, so each returned layout keeps its own
    // package name and install prefix.
    return [=](const std::string& root, const std::string& program) {
      layOutProgramFolder(fs::path(program).parent_path().string() + "/", "tessellix");
      layOutDpkgRecords(root, listName, prefix);
    };
  };
  // These cases are added only off Windows.
  const std::vector<UninstallCase> debian = {
      {"Debian package: the package manager's command, nothing deleted", "usr/lib/tessellix/tessellix",
       package("tessellix.list", "/usr"), {}, false, false, false, "", kUninstallCaption, Icon::Information,
       {"installed by the package \"tessellix\"", "\r\n\r\n    sudo apt remove tessellix\r\n\r\n",
        "Nothing has been deleted."},
       {}},
      {"Debian package listed with its architecture", "usr/lib/tessellix/tessellix",
       package("tessellix:amd64.list", "/usr"), {}, false, false, false, "", kUninstallCaption, Icon::Information,
       {"sudo apt remove tessellix\r\n"}, {"amd64"}},
      {"a package of another name, installed under /opt", "opt/tessellix/lib/tessellix/tessellix",
       package("tessellix-nightly.list", "/opt/tessellix"), {}, false, false, false, "", kUninstallCaption,
       Icon::Information, {"sudo apt remove tessellix-nightly\r\n"}, {}},
      {"a copy in /usr/local that no package lists is removed as a copy", "usr/local/lib/tessellix/tessellix",
       [](const std::string& root, const std::string& program) {
         layOutProgramFolder(fs::path(program).parent_path().string() + "/", "tessellix");
         // The package's list names only /usr/lib/tessellix/..., so a program under usr/local
         // matches no list and must take the copy route, question included.
         layOutDpkgRecords(root, "tessellix.list", "/usr");  // the package lists /usr/lib/... only
       },
       Answer::Yes, false, true, true, "", "Tessellix", Icon::Plain,
       {"Tessellix has been removed.", "Deleted: {root}usr/local/lib/tessellix/tessellix"}, {}},
  };
  // Appended after the common cases, so they run last.
  cases.insert(cases.end(), debian.begin(), debian.end());
#endif
  return cases;
}

TEST(Uninstall, ByWhoPutTheProgramThere) {
  for (const auto& c : uninstallCases()) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh temporary folder as its simulated root, so nothing carries over from
    // one layout to the next.
    const TempDir system;
    const std::string root = system.folder();
    const std::string program = root + c.programPath;
    c.layOut(root, program);
    PlatformFixture f(program);
    f.shell.startResult = !c.startFails;
    if (c.answer) f.ui.queueAnswer(*c.answer);

    // SystemPlaces{root} makes uninstall look for var/lib/dpkg and similar places under the
    // simulated root instead of "/". Only the platform and the root are passed; the program path
    // reaches it through the fixture.
    const bool ends = uninstall(f.platform, SystemPlaces{root});

    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(fs::exists(program), !c.deleted);
    // A queued answer left unconsumed means the question was never asked.
    EXPECT_EQ(f.ui.unusedAnswers(), 0u);
    if (c.startedBelowRoot.empty()) {
      EXPECT_TRUE(f.shell.started.empty());
    } else {
      ASSERT_EQ(f.shell.started.size(), 1u);
      EXPECT_EQ(f.shell.started[0].path, root + c.startedBelowRoot);
    }
    // Copied so the question can be erased, leaving the one expected report at index 0.
    std::vector<platform::ShownBox> boxes = f.ui.boxes();
    if (c.answer) {
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes[0].text, "Are you sure you want to uninstall Tessellix?");
      EXPECT_EQ(boxes[0].buttons, Buttons::YesNo);
      boxes.erase(boxes.begin());
    }
    if (c.caption.empty()) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    // After the question is removed, exactly one box may remain, and it must be an Ok box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, c.caption);
    EXPECT_EQ(boxes[0].buttons, Buttons::Ok);
    EXPECT_EQ(boxes[0].icon, c.icon);
    for (const auto& part : c.saying)
      EXPECT_NE(boxes[0].text.find(withRoot(part, root)), std::string::npos) << part << "\n in: " << boxes[0].text;
    for (const auto& part : c.notSaying) EXPECT_EQ(boxes[0].text.find(part), std::string::npos) << part;
    // Whatever the case, nothing beside the program was touched.
    const std::string folder = fs::path(program).parent_path().string() + "/";
    // The shipped file still holds its name, and the user's file still holds its own content.
    EXPECT_EQ(readFile(folder + "puzzle.js"), "puzzle.js");
    EXPECT_EQ(readFile(folder + "my holiday.jpg"), "the user's own file");
  }
}

#ifndef _WIN32
// A user who may not change the program's folder (a copy an administrator
// put in /opt) is told why the file stays. Run in a child that drops root's
// rights, as root may delete anything.
TEST(Uninstall, AFolderTheUserMayNotChangeIsNamedAsTheReason) {
  const TempDir system;
  const std::string folder = system.folder() + "opt/tessellix/";
  layOutProgramFolder(folder, "tessellix");
  // Every folder from the sandbox down may be entered by anyone; the program's own may not be changed.
  for (std::string at = folder; at.size() >= system.folder().size();
       at = fs::path(at).parent_path().parent_path().string() + "/")
    fs::permissions(at, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // The program folder loses write permission for everyone, owner included. This makes deleting
  // the program fail even when the child keeps the caller's own user.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string program = folder + "tessellix";

  // Rights are dropped only in a forked child, so the test process keeps its own. Switching user
  // cannot be undone.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // When running as root, the child switches to group and user 65534. Exit code 3 reports that
    // the switch failed.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    bool told = false;
    {
      PlatformFixture f(program);
      f.ui.queueAnswer(Answer::Yes);
      const bool ends = uninstall(f.platform, SystemPlaces{system.folder()});
      const auto& boxes = f.ui.boxes();
      const std::string expected = "Tessellix could not be removed: " + program +
                                   " could not be deleted: you have no permission to change the folder " + folder +
                                   " (it belongs to another user or to the system).  Nothing has been deleted.";
      // boxes[0] is the question and boxes[1] the report. ends must be true, and the program file
      // must still exist.
      told = ends && boxes.size() == 2 && boxes[1].text == expected && fs::exists(program);
    }
    ::_exit(told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 1 means the child ran but the box or the outcome differed.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the box or the outcome differ; 3: could not drop root's rights";
  // Gives write permission back to the owner so the temporary folder can be cleaned up.
  fs::permissions(folder, fs::perms::owner_all);
}
#endif

}  // namespace
}  // namespace tx::share
