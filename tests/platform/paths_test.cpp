/*
 * Checks how a path splits into folder and file name under a given set of separators, how its
 * extension is replaced, and how letter case is folded. Each row of the table is checked by all
 * three splitting calls. For a DOS separator set, a drive colon also ends the folder part. Case
 * folding and comparison touch only the letters A to Z.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace tx::paths {
namespace {

// One row: a path, the separators it is read with, and the folder part, name part and path with
// ".html" put in place of the extension that it should give.
struct PathCase {
  const char* path;
  std::string_view separators;
  const char* folder;
  const char* name;
  const char* asHtml;
};

// The separators of a POSIX path, whatever system the test runs on.
constexpr std::string_view kPosixSeparators = "/";

TEST(Paths, FolderNameAndExtensionFollowTheLastSeparator) {
  // Only the last dot of the name part counts: "cat.tar.gz" becomes "cat.tar.html". A dot in the
  // folder part, as in "a.b\\noext", is not an extension, so ".html" is appended.
  const PathCase cases[] = {
      {"C:\\pics\\Cat.JPG", kDosSeparators, "C:\\pics\\", "Cat.JPG", "C:\\pics\\Cat.html"},
      {"D:\\web\\game.htm", kDosSeparators, "D:\\web\\", "game.htm", "D:\\web\\game.html"},
      {"D:\\web\\", kDosSeparators, "D:\\web\\", "", "D:\\web\\.html"},
      {"C:cat.gif", kDosSeparators, "C:", "cat.gif", "C:cat.html"},
      {"a.b\\noext", kDosSeparators, "a.b\\", "noext", "a.b\\noext.html"},
      {"/home/u/pics/Cat.JPG", kPosixSeparators, "/home/u/pics/", "Cat.JPG", "/home/u/pics/Cat.html"},
      {"/home/u.v/noext", kPosixSeparators, "/home/u.v/", "noext", "/home/u.v/noext.html"},
      {"cat.tar.gz", kPosixSeparators, "", "cat.tar.gz", "cat.tar.html"},
      {"", kPosixSeparators, "", "", ".html"},
      // A backslash is an ordinary character in a POSIX path.
      {"/x/a\\b.jpg", kPosixSeparators, "/x/", "a\\b.jpg", "/x/a\\b.html"},
#ifdef _WIN32
      // Windows takes either separator, and a drive colon ends the folder part.
      {"C:\\pics/sub\\Cat.JPG", kNativeSeparators, "C:\\pics/sub\\", "Cat.JPG", "C:\\pics/sub\\Cat.html"},
      {"C:\\a.b/noext", kNativeSeparators, "C:\\a.b/", "noext", "C:\\a.b/noext.html"},
      {"D:cat.gif", kNativeSeparators, "D:", "cat.gif", "D:cat.html"},
#else
      {"/x/y.z/Cat.JPG", kNativeSeparators, "/x/y.z/", "Cat.JPG", "/x/y.z/Cat.html"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folderPart(c.path, c.separators), c.folder);
    EXPECT_EQ(fileNamePart(c.path, c.separators), c.name);
    EXPECT_EQ(changeExtension(c.path, ".html", c.separators), c.asHtml);
  }
}

TEST(Paths, CaseFoldingTouchesOnlyAToZ) {
  // Bytes above 0x7F, such as \xC4 and \xE4, pass through unchanged.
  EXPECT_EQ(lowerAZ("DEFAULT.HTML \xC4\xD6"), "default.html \xC4\xD6");
  EXPECT_EQ(upperAZ("runtime.dll \xE4"), "RUNTIME.DLL \xE4");
  EXPECT_TRUE(equalsIgnoringCaseAZ("/Prog/DeFault.Exe", "/prog/default.exe"));
  EXPECT_FALSE(equalsIgnoringCaseAZ("\xC4", "\xE4"));
  EXPECT_FALSE(equalsIgnoringCaseAZ("abc", "abcd"));
  // The extension keeps its case and drops its dot. A path whose only dot is in a folder name has
  // none.
  EXPECT_EQ(extensionOf("PHOTO.JPEG"), "JPEG");
  EXPECT_EQ(extensionOf("/a.b/photo"), "");
}

}  // namespace
}  // namespace tx::paths
