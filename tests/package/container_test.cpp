/*
 * Builds puzzle containers with buildcontainer on a platform fixture and reads the bytes back. The
 * expected layout is runtime.dll copied at the front as a template, then the members back to back,
 * then a member table, the table's start offset, and the four bytes "jjjj". ContainerFixture
 * writes the required program files and a picture before each test. Tests then change the inputs
 * or remove files before calling build. Failing builds are checked for their single message box
 * and for a table that still lists what was packed.
 */
#include <gtest/gtest.h>

#include "package/container_builder.h"
#include "formats/little_endian.h"
#include "support/platform_fixture.h"

namespace tx::package {
namespace {

using tx::testing::PlatformFixture;
using tx::testing::readFile;
using tx::testing::writeFile;

// The member table read back from a container: entries from the table
// start (the four bytes before the trailer) up to the trailer.
struct ReadBack {
  // Each member's name with its start and end offsets, in table order.
  std::vector<MemberRecord> members;
  std::uint32_t tableStart = 0;
};

// Reads four little-endian bytes as a signed offset; for example, 80 02 00 00 gives 640.
std::int32_t int32At(const std::string& bytes, std::size_t at) {
  return static_cast<std::int32_t>(formats::readLE32(formats::byteSpan(bytes), at));
}

// Each entry is a length byte n, n name bytes, a four-byte start and a four-byte end, so it takes
// n + 9 bytes. The walk must end exactly at the trailer.
ReadBack readTable(const std::string& bytes) {
  ReadBack r;
  EXPECT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "jjjj");
  // The eight bytes before the end are the table offset followed by "jjjj".
  r.tableStart = static_cast<std::uint32_t>(int32At(bytes, bytes.size() - 8));
  std::size_t at = r.tableStart;
  while (at < bytes.size() - 4) {
    // Going through uint8_t keeps a length byte above 127 in the range 128 to 255 instead of
    // making it negative.
    const std::size_t n = static_cast<std::uint8_t>(bytes[at]);
    r.members.push_back({bytes.substr(at + 1, n), int32At(bytes, at + 1 + n), int32At(bytes, at + 5 + n)});
    // For "Cat.html", n is 8, so the next entry starts 17 bytes later.
    at += n + 9;
  }
  EXPECT_EQ(at, bytes.size() - 4);
  return r;
}

struct ContainerFixture : PlatformFixture {
  ContainerInputs inputs;
  std::string page = root.folder() + "Cat.html";
  std::string pageText = "<html>page</html>";

  ContainerFixture() {
    inputs.tempexefile = tempexe();
    inputs.picture = root.folder() + "Cat.jpg";
    inputs.programFolder = programFolder;
    // The 640 bytes of runtime.dll are the template that begins the container. puzzle.class,
    // tx.exe and rozuri32.bin are the required members that come last.
    writeFile(programFolder + "runtime.dll", std::string(640, 'R'));
    writeFile(programFolder + "puzzle.class", "applet");
    writeFile(programFolder + "tx.exe", "maker");
    writeFile(programFolder + "rozuri32.bin", "stub");
    writeFile(inputs.picture, std::string(5000, 'P'));  // several copy blocks
  }
  // The page is packed from pageText, not read from disk, and takes the name Cat.html.
  bool build() { return buildcontainer(platform, inputs, {page, pageText}); }
  std::vector<std::string> names(const ReadBack& r) {
    std::vector<std::string> out;
    for (const auto& m : r.members) out.push_back(m.name);
    return out;
  }
};

TEST(Container, RequiredMembersInOrderBehindTheTemplate) {
  ContainerFixture f;
  ASSERT_TRUE(f.build());
  const std::string bytes = readFile(f.tempexe());
  const ReadBack r = readTable(bytes);
  EXPECT_EQ(f.names(r), (std::vector<std::string>{"Cat.html", "Cat.jpg", "puzzle.class", "tx.exe", "rozuri32.bin"}));
  EXPECT_EQ(bytes.substr(0, 640), std::string(640, 'R'));
  // The first member starts right after the 640-byte template. Each later member starts at the
  // previous member's end, and the table follows the last one directly.
  EXPECT_EQ(r.members.front().start, 640);
  for (std::size_t i = 1; i < r.members.size(); ++i) EXPECT_EQ(r.members[i].start, r.members[i - 1].end);
  EXPECT_EQ(r.tableStart, static_cast<std::uint32_t>(r.members.back().end));
  EXPECT_EQ(bytes.substr(r.members[1].start, r.members[1].end - r.members[1].start), std::string(5000, 'P'));
  EXPECT_EQ(bytes.substr(r.members[0].start, r.members[0].end - r.members[0].start), "<html>page</html>");
  EXPECT_TRUE(f.ui.boxes().empty());
  // The finished container is not read-only, and no tempmap.$$$ is left in the program folder.
  EXPECT_EQ(f.files.attributes(f.tempexe()).value_or(0) & platform::attr::kReadOnly, 0u);
  EXPECT_FALSE(f.files.fileExists(f.programFolder + "tempmap.$$$"));
}

TEST(Container, OptionalMembersAndTheWebAddressRule) {
  struct Case {
    const char* name;
    std::function<void(ContainerFixture&)> set;
    std::vector<std::string> extra;  // members between the picture and puzzle.class
    bool result;
    int boxes;
  };
  // Optional members sit between the picture and puzzle.class, in the order opening, completion,
  // sound. A completion holding a web address, in any letter case, is skipped. An address in the
  // opening field, or a sound of blanks, is looked up as a file and fails with one box. The same
  // path given twice is packed twice.
  const Case cases[] = {
      {"opening, completion picture and sound",
       [](ContainerFixture& f) {
         for (const char* n : {"o.gif", "c.bmp", "s.wav"}) writeFile(f.root.folder() + n, n);
         f.inputs.opening = f.root.folder() + "o.gif";
         f.inputs.completion = f.root.folder() + "c.bmp";
         f.inputs.sound = f.root.folder() + "s.wav";
       },
       {"o.gif", "c.bmp", "s.wav"}, true, 0},
      {"web addresses are not packed, in any letter case",
       [](ContainerFixture& f) { f.inputs.completion = "see WWW.Example.ORG"; }, {}, true, 0},
      {"https address", [](ContainerFixture& f) { f.inputs.completion = "HTTPS://x.org/done"; }, {}, true, 0},
      {"an address in the opening field is a missing file",
       [](ContainerFixture& f) { f.inputs.opening = "http://x.org/start.gif"; }, {}, false, 1},
      {"blanks only count as a file", [](ContainerFixture& f) { f.inputs.sound = "  "; }, {}, false, 1},
      {"the same file twice",
       [](ContainerFixture& f) {
         writeFile(f.root.folder() + "same.gif", "same");
         f.inputs.opening = f.inputs.completion = f.root.folder() + "same.gif";
       },
       {"same.gif", "same.gif"}, true, 0},
  };
  // The table is read back even when build returns false, since a failed member still leaves a
  // complete container.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContainerFixture f;
    c.set(f);
    EXPECT_EQ(f.build(), c.result);
    EXPECT_EQ(f.ui.boxes().size(), static_cast<std::size_t>(c.boxes));
    const ReadBack r = readTable(readFile(f.tempexe()));
    std::vector<std::string> expected{"Cat.html", "Cat.jpg"};
    for (const auto& e : c.extra) expected.push_back(e);
    for (const char* n : {"puzzle.class", "tx.exe", "rozuri32.bin"}) expected.push_back(n);
    EXPECT_EQ(f.names(r), expected);
  }
}

TEST(Container, HelpPageExampleAndWebPlayerArePackedWhenPresent) {
  ContainerFixture f;
  writeFile(f.programFolder + "puzinstruct.html", "help");
  // These optional program files follow rozuri32.bin in this order. The empty example.jpg still
  // gets an entry, with its start equal to its end.
  writeFile(f.programFolder + "example.jpg", "");  // an empty member
  writeFile(f.programFolder + "puzzle.js", "'use strict';");
  ASSERT_TRUE(f.build());
  const ReadBack r = readTable(readFile(f.tempexe()));
  ASSERT_EQ(r.members.size(), 8u);
  EXPECT_EQ(r.members[5].name, "puzinstruct.html");
  EXPECT_EQ(r.members[6].name, "example.jpg");
  EXPECT_EQ(r.members[6].start, r.members[6].end);
  EXPECT_EQ(r.members[7].name, "puzzle.js");
  // 13 is the length of "'use strict';".
  EXPECT_EQ(r.members[7].end - r.members[7].start, 13u);
}

TEST(Container, AMissingMemberIsReportedAndTheContainerStillComplete) {
  ContainerFixture f;
  // Without tx.exe the build reports the missing path, but the other members are still packed in
  // their usual order.
  std::filesystem::remove(f.programFolder + "tx.exe");
  EXPECT_FALSE(f.build());
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.ui.boxes()[0].text, "File: " + f.programFolder + "tx.exe, cannot be found.  Compilation Cancelled");
  EXPECT_EQ(f.ui.boxes()[0].caption, "File Not Found");
  const ReadBack r = readTable(readFile(f.tempexe()));
  EXPECT_EQ(f.names(r), (std::vector<std::string>{"Cat.html", "Cat.jpg", "puzzle.class", "rozuri32.bin"}));
}

#ifndef _WIN32
// A sound (or any member) larger than the players read is not packed: the
// build stops with the limit in the message, as for a missing member.
TEST(Container, AMemberLargerThanThePlayersReadIsRefused) {
  ContainerFixture f;
  f.inputs.sound = f.root.folder() + "long.wav";
  writeFile(f.inputs.sound, "RIFF");
  // 512 shifted left by 20 is 536870912, so the file is one byte over the limit named in the
  // message.
  std::filesystem::resize_file(f.inputs.sound, (std::uint64_t{512} << 20) + 1);  // sparse: no disk spent
  EXPECT_FALSE(f.build());
  ASSERT_EQ(f.ui.boxes().size(), 1u);
  EXPECT_EQ(f.ui.boxes()[0].text,
            "File: " + f.inputs.sound + " is larger than the 512 MiB that a puzzle can carry in one file.  "
            "Compilation Cancelled");
  EXPECT_EQ(f.ui.boxes()[0].caption, "File Too Large");
  // Only the oversized sound is left out; the rest of the container is complete.
  EXPECT_EQ(f.names(readTable(readFile(f.tempexe()))),
            (std::vector<std::string>{"Cat.html", "Cat.jpg", "puzzle.class", "tx.exe", "rozuri32.bin"}));
}
#endif

// Members are named by file name alone: a folder, deep or not, names the
// maker's user and disk to every friend, and a path would be cut at 255 bytes.
TEST(Container, APictureInADeepFolderIsNamedByItsFileNameAlone) {
  ContainerFixture f;
  std::string folder = f.root.folder() + "home/ann/";
  while (folder.size() < 300) folder += std::string(40, 'd') + "/";
  std::filesystem::create_directories(folder);
  f.inputs.picture = folder + "Cat.jpg";
  f.inputs.sound = folder + "tada.wav";
  writeFile(f.inputs.picture, std::string(3000, 'Q'));
  writeFile(f.inputs.sound, "RIFF");
  ASSERT_TRUE(f.build());
  const std::string bytes = readFile(f.tempexe());
  const ReadBack r = readTable(bytes);
  EXPECT_EQ(f.names(r), (std::vector<std::string>{"Cat.html", "Cat.jpg", "tada.wav", "puzzle.class", "tx.exe",
                                                  "rozuri32.bin"}));
  EXPECT_EQ(r.members[1].end - r.members[1].start, 3000);
  // No part of the folder appears anywhere in the container, not only in the names.
  EXPECT_EQ(bytes.find("home/ann"), std::string::npos);
}

TEST(Container, EntryBytesForATenLetterName) {
  // 640 is 0x280 and 900 is 0x384, stored little-endian after the length byte 0x0A and the ten
  // name bytes.
  const auto entry = memberTableEntry({"abcdefghij", 640, 900});
  const std::vector<std::uint8_t> expected{0x0A, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
                                           0x80, 0x02, 0x00, 0x00, 0x84, 0x03, 0x00, 0x00};
  EXPECT_EQ(entry, expected);
}

TEST(Container, WriteErrorsFailTheBuildWithAMessage) {
  // Each failing point gives the same single "Puzzle Not Built" box, naming the temporary program
  // file.
  for (int failingWrite : {1, 3, 6, 7}) {  // a member, the picture, the table, the trailer
    SCOPED_TRACE(failingWrite);
    ContainerFixture f;
    f.files.failWritesFrom(failingWrite);
    EXPECT_FALSE(f.build());
    ASSERT_EQ(f.ui.boxes().size(), 1u);
    EXPECT_EQ(f.ui.boxes()[0].text, "File: " + f.tempexe() + " could not be written.");
    EXPECT_EQ(f.ui.boxes()[0].caption, "Puzzle Not Built");
  }
  ContainerFixture f;
  // A close that fails also fails the build with one box.
  f.files.failClose(true);
  EXPECT_FALSE(f.build());
  EXPECT_EQ(f.ui.boxes().size(), 1u);
}

// Without the template, the build fails with no message and leaves no temporary program file.
TEST(Container, NoTemplateNoContainerNoMessage) {
  ContainerFixture f;
  std::filesystem::remove(f.programFolder + "runtime.dll");
  EXPECT_FALSE(f.build());
  EXPECT_TRUE(f.ui.boxes().empty());
  EXPECT_FALSE(f.files.fileExists(f.tempexe()));
}

}  // namespace
}  // namespace tx::package
