// Two files of one name (camera names, or names that differ in letter case
// only) reach the friend as two files in every output: the container, the
// page with the copies beside it, and the one-file page.
#include <gtest/gtest.h>

#include "build_fixture.h"
#include "formats/little_endian.h"
#include "make/mail_page.h"
#include "package/carried_names.h"
#include "platform/paths.h"

namespace tx::make {
namespace {

using testing::readFile;
using testing::writeBmp;
using testing::writeFile;

TEST(CarriedNames, EachFileGetsANameOfItsOwn) {
  struct Case {
    const char* name;
    const char *picture, *opening, *completion, *sound;
    package::CarriedNames expected;
  };
  const Case cases[] = {
      {"no two alike", "/a/Cat.jpg", "/a/start.gif", "/a/done.png", "/a/tada.wav",
       {"Cat.jpg", "start.gif", "done.png", "tada.wav"}},
      {"three of one name", "/a/IMG_0001.JPG", "/b/IMG_0001.JPG", "/c/img_0001.jpg", "",
       {"IMG_0001.JPG", "IMG_0001-2.JPG", "img_0001-3.jpg", ""}},
      {"one file chosen twice keeps one name", "/a/Cat.jpg", "/a/Cat.jpg", "/b/Cat.jpg", "/b/Cat.jpg",
       {"Cat.jpg", "Cat.jpg", "Cat-2.jpg", "Cat-2.jpg"}},
      {"a numbered name already taken", "/a/x.png", "/b/x-2.png", "/c/x.png", "",
       {"x.png", "x-2.png", "x-3.png", ""}},
      {"no extension", "/a/photo", "/b/photo", "", "", {"photo", "photo-2", "", ""}},
      {"a web address is no file", "/a/Cat.jpg", "", "www.Cat.jpg", "/b/Cat.jpg", {"Cat.jpg", "", "", "Cat-2.jpg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto names = package::carriedNames(c.picture, c.opening, c.completion, c.sound);
    EXPECT_EQ(names.picture, c.expected.picture);
    EXPECT_EQ(names.opening, c.expected.opening);
    EXPECT_EQ(names.completion, c.expected.completion);
    EXPECT_EQ(names.sound, c.expected.sound);
  }
}

// The members of a container, by name, with their bytes.
std::vector<std::pair<std::string, std::string>> containerMembers(const std::string& bytes) {
  const auto int32At = [&](std::size_t at) { return formats::readLE32(formats::byteSpan(bytes), at); };
  std::vector<std::pair<std::string, std::string>> members;
  std::size_t at = int32At(bytes.size() - 8);
  while (at < bytes.size() - 4) {
    const std::size_t n = static_cast<std::uint8_t>(bytes[at]);
    const std::uint32_t start = int32At(at + 1 + n), end = int32At(at + 5 + n);
    members.emplace_back(bytes.substr(at + 1, n), bytes.substr(start, end - start));
    at += n + 9;
  }
  return members;
}

TEST(CarriedNames, TheFileOfThePictureNameKeepsItsOwnBytesInEveryOutput) {
  struct Role {
    const char* box;    // the options' field
    const char* param;  // the page's param naming it
  };
  const Role roles[] = {{"closebox", "goto"}, {"openbox", "opening"}, {"soundbox", "sound"}};
  struct Name {
    const char* name;     // the other file's name; the picture is Cat.BMP
    const char* carried;  // the name it is carried under
  };
  const Name names[] = {{"Cat.BMP", "Cat-2.BMP"}, {"cat.bmp", "cat-2.bmp"}};
  for (const auto& role : roles) {
    for (const auto& name : names) {
      SCOPED_TRACE(std::string(role.param) + ", " + name.name);
      testing::BuildFixture f;
      f.options().modernpagebox.checked = true;
      f.options().mailpagebox.checked = true;
      writeFile(f.programFolder + "puzzle.js", "start();");
      const std::string other = f.root.folder() + "other/" + name.name;
      std::filesystem::create_directories(f.root.folder() + "other");
      writeBmp(other, 3, 2);
      const std::string picture = readFile(f.picture), otherBytes = readFile(other);
      ASSERT_NE(picture, otherBytes);
      f.options().control(role.box).setText(other);
      f.choose(f.picture);
      f.make("bothbutton");
      ASSERT_EQ(f.ui.boxes().size(), 1u) << f.ui.boxes().front().text;
      ASSERT_EQ(f.lastBox().caption, "Tessellix") << f.lastBox().text;
      const std::string param = std::string("<param name=\"") + role.param + "\" value=\"" + name.carried + "\">";

      // The web page and the copy beside it.
      EXPECT_NE(readFile(f.pics + "Cat.html").find(param), std::string::npos);
      EXPECT_EQ(readFile(f.pics + name.carried), otherBytes);
      EXPECT_EQ(readFile(f.picture), picture);

      // The container: its page names the member, and the one member the
      // players find by that name (ignoring case) holds the other file.
      const auto members = containerMembers(readFile(f.tempexe()));
      ASSERT_FALSE(members.empty());
      EXPECT_NE(members.front().second.find(param), std::string::npos);
      std::vector<std::string> found;
      for (const auto& [member, bytes] : members)
        if (paths::equalsIgnoringCaseAZ(member, name.carried)) found.push_back(bytes);
      EXPECT_EQ(found, std::vector<std::string>{otherBytes});
      for (const auto& [member, bytes] : members) {
        if (paths::equalsIgnoringCaseAZ(member, "Cat.BMP")) {
          EXPECT_EQ(bytes, picture);
        }
      }

      // The one-file page carries both, each under its own name: the
      // picture as the view's image, the other file as a hidden link.
      const std::string mail = readFile(f.pics + "Cat.puzzle.html");
      EXPECT_NE(mail.find(param), std::string::npos);
      const auto carried = [](const std::string& fileName, const char* attribute, const std::string& bytes) {
        return "data-tessellix-file=\"" + fileName + "\" " + attribute + "=\"" + dataAddress("image/bmp", bytes) + "\"";
      };
      EXPECT_NE(mail.find(carried("Cat.BMP", "src", picture)), std::string::npos);
      EXPECT_NE(mail.find(carried(name.carried, "href", otherBytes)), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tx::make
