// The one-file page for e-mail: its document, what it carries, the size rule
// with the scaled copy, and Make Puzzle's step that writes it.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <map>

#include <jpeglib.h>

#include "app/build_request.h"
#include "build_fixture.h"
#include "make/mail_page.h"
#include "make/summaries.h"
#include "make/web_companions.h"
#include "player/jpeg_writer.h"
#include "picture/scaled_copy.h"
#include "support/bmp_writer.h"
#include "support/png_writer.h"

namespace tx::make {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Counts overlapping occurrences too, because each search resumes one past the start of the last
// match rather than past its end: "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The pairs run from no input through every padding length, so each branch of the encoder's tail
// is reached; the last case holds bytes that need the final digits of the alphabet and a zero
// byte.
TEST(MailPage, DataAddressesAreBase64) {
  // RFC 4648's test vectors, one per padding case, and the last digits.
  const std::pair<std::string, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
  // Every encoding must follow the media type given, with nothing between the prefix and the
  // digits.
  for (const auto& [bytes, encoded] : cases)
    EXPECT_EQ(dataAddress("image/png", bytes), std::string("data:image/png;base64,") + encoded);
}

// The title mixes the characters HTML escapes so that its two places can be checked apart: the
// title element keeps quotes as typed, while the param value must also turn them into &quot;.
TEST(MailPage, TheDocumentIsStandardsModeAndCarriesEverything) {
  PageSettings s;
  s.width = 640;
  s.height = 480;
  s.pictureName = "Cat.jpg";
  s.title = "Ann's <cat> & \"dog\"";
  s.completion = "done.png";
  s.opening = "start.gif";
  s.sound = "tada.wav";
  s.repeatSound = true;
  const CarriedFile files[] = {{"Cat.jpg", "image/jpeg", "JPEG"}, {"done.png", "image/png", "PNG"}};
  const std::string page = mailPageText(s, "var a = '</script>'; start();", files);

  // The document must open with exactly these lines, each ended by CRLF, so that a browser takes
  // it in standards mode from its first bytes.
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
                               "<title>Ann's &lt;cat&gt; &amp; \"dog\"</title>\r\n"))
      << page;
  // Each expected line is looked up with its CRLF, so a line that merely contains the text, with
  // more after it, fails. Only the picture and the completion file are carried here, so only they
  // appear as data addresses.
  for (const char* line :
       {"<applet code=\"puzzle.class\" width=\"640\" height=\"480\">", "<param name=\"picture\" value=\"Cat.jpg\">",
        "<param name=\"goto\" value=\"done.png\">", "<param name=\"title\" value=\"Ann's &lt;cat&gt; &amp; &quot;dog&quot;\">",
        "<param name=\"sound\" value=\"tada.wav\">", "<param name=\"loop\" value=\"1\">",
        "<param name=\"opening\" value=\"start.gif\">",
        "data-tessellix-file=\"Cat.jpg\" src=\"data:image/jpeg;base64,SlBFRw==\">",
        "This puzzle plays in a web browser. On a phone, save the attachment and open it in the browser.</span>",
        "<a hidden data-tessellix-file=\"done.png\" href=\"data:image/png;base64,UE5H\"></a>"})
    EXPECT_NE(page.find(std::string(line) + "\r\n"), std::string::npos) << line;
  // The picture is carried once, as the picture of the view shown where no
  // script runs, which stands inside the applet tag.
  EXPECT_EQ(count(page, "base64,SlBFRw=="), 1u);
  // The script-less view's span must come before the applet's closing tag, which places the
  // carried picture inside the applet element.
  EXPECT_LT(page.find("<span class=\"tessellix-noscript\""), page.find("</applet>"));
  // The script cannot end the script element early.
  EXPECT_NE(page.find("<script>\r\nvar a = '<\\/script>'; start();\r\n</script>\r\n</body>\r\n</html>\r\n"),
            std::string::npos);
  // The script text holds its own closing tag; the page having a single one shows that tag was
  // written as <\/script> and only the page's real closing tag remains.
  EXPECT_EQ(count(page, "</script>"), 1u);
}

// A program folder with puzzle.js, and pictures and a sound in a deep folder
// that names the maker.
struct MailPageFixture : ::testing::Test {
  // Each test gets a fresh temporary folder, so files written by one test cannot be seen by the
  // next.
  TempDir root;
  platform::NativeFiles files;
  std::string program = root.folder() + "program/";
  // The deep folder's path carries a personal-looking segment, so that a page leaking any part of
  // the path can be caught by a plain text search.
  std::string deep = root.folder() + "home/ann-maker/Pictures/2026/";
  std::string out = root.folder() + "out/";
  // Filled in by SetUp; each test changes only the fields it is about.
  MailPageRequest request;

  // The page's 4 x 3 size matches the bitmap written below; the other files hold short tags rather
  // than real pictures or sounds, since the page only carries their bytes.
  void SetUp() override {
    for (const auto& folder : {program, deep, out}) std::filesystem::create_directories(folder);
    writeFile(program + "puzzle.js", "/* the web player */");
    // The channels stay within a byte: x reaches 3 and y reaches 2, giving at most 180 and 160.
    writeFile(deep + "Cat.bmp", testing::bmpFromPixels(4, 3, [](int x, int y) {
                return testing::BmpColour{static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 80), 7};
              }));
    writeFile(deep + "start.gif", "GIF89a-start");
    writeFile(deep + "done.png", "PNG-done");
    writeFile(deep + "tada.wav", "RIFF-tada");
    request.path = out + "Cat.puzzle.html";
    request.picture = deep + "Cat.bmp";
    request.programFolder = program;
    request.page.width = 4;
    request.page.height = 3;
    request.page.title = "Tessellix Puzzle - Click to Begin";
  }
};

// Opening, completion and sound are given as full paths; the page must name each by its file name
// alone.
TEST_F(MailPageFixture, CarriesTheFilesByNameAndNoPathOfTheMaker) {
  request.page.opening = deep + "start.gif";
  request.page.completion = deep + "done.png";
  request.page.sound = deep + "tada.wav";
  const MailPageOutcome outcome = writeMailPage(files, request);
  ASSERT_EQ(outcome.status, MailPageOutcome::Status::Written) << outcome.problem;
  EXPECT_FALSE(outcome.scaled);
  const std::string page = readFile(request.path);
  // The reported size is that of the file on disk, not an estimate.
  EXPECT_EQ(outcome.size, page.size());
  EXPECT_EQ(page.find(root.folder()), std::string::npos) << "a path of the maker's disk";
  EXPECT_EQ(page.find("ann-maker"), std::string::npos);
  // Each file is carried exactly once, whatever its role.
  for (const std::string name : {"Cat.bmp", "start.gif", "done.png", "tada.wav"})
    EXPECT_EQ(count(page, "data-tessellix-file=\"" + name + "\""), 1u) << name;
  EXPECT_NE(page.find(dataAddress("image/bmp", readFile(deep + "Cat.bmp"))), std::string::npos);
  EXPECT_NE(page.find(dataAddress("audio/wav", "RIFF-tada")), std::string::npos);
  for (const char* param : {"<param name=\"opening\" value=\"start.gif\">", "<param name=\"goto\" value=\"done.png\">",
                            "<param name=\"sound\" value=\"tada.wav\">", "/* the web player */"})
    EXPECT_NE(page.find(param), std::string::npos) << param;
  // Only the page: nothing is left beside it, and it is no private file.
  EXPECT_EQ(testing::folderNames(out), std::vector<std::string>{"Cat.puzzle.html"});
  // The page gets the same permission bits as a file written the ordinary way, so it is not left
  // readable by its owner alone.
  EXPECT_EQ(std::filesystem::status(request.path).permissions(), std::filesystem::status(program + "puzzle.js").permissions());
}

// A completion text that is an address must pass through untouched, while opening and sound files
// that are missing are dropped along with their params.
TEST_F(MailPageFixture, AWebAddressStaysAnAddressAndAMissingFileIsLeftOut) {
  request.page.completion = "www.example.com/Done";
  request.page.opening = deep + "gone.gif";
  request.page.sound = deep + "gone.wav";
  const MailPageOutcome outcome = writeMailPage(files, request);
  ASSERT_EQ(outcome.status, MailPageOutcome::Status::Written);
  const std::string page = readFile(request.path);
  EXPECT_NE(page.find("<param name=\"goto\" value=\"www.example.com/Done\">"), std::string::npos);
  EXPECT_EQ(page.find("name=\"opening\""), std::string::npos);
  EXPECT_EQ(page.find("name=\"sound\""), std::string::npos);
  EXPECT_EQ(page.find("name=\"loop\""), std::string::npos);
  // Only the picture is carried.
  EXPECT_EQ(count(page, "data-tessellix-file"), 1u);
}

// The three cases change the request in turn; each later one sets back what the earlier one broke,
// so only its own fault remains.
TEST_F(MailPageFixture, FailuresLeaveNoFile) {
  {
    SCOPED_TRACE("a metafile");
    writeFile(deep + "Cat.wmf", "metafile");
    request.picture = deep + "Cat.wmf";
    EXPECT_EQ(writeMailPage(files, request).status, MailPageOutcome::Status::Metafile);
  }
  {
    SCOPED_TRACE("a picture that cannot be read");
    request.picture = deep + "gone.bmp";
    const auto outcome = writeMailPage(files, request);
    EXPECT_EQ(outcome.status, MailPageOutcome::Status::PictureUnreadable);
    EXPECT_NE(outcome.problem.find(deep + "gone.bmp"), std::string::npos) << outcome.problem;
  }
  {
    SCOPED_TRACE("a folder that does not exist");
    request.picture = deep + "Cat.bmp";
    request.path = out + "missing/Cat.puzzle.html";
    const auto outcome = writeMailPage(files, request);
    EXPECT_EQ(outcome.status, MailPageOutcome::Status::NotWritten);
    EXPECT_NE(outcome.problem.find("could not be written"), std::string::npos);
  }
  // None of the failures, including the one that found its picture, may leave a file or a partial
  // page behind.
  EXPECT_TRUE(testing::folderNames(out).empty());
}

// A JPEG of noise, which compresses badly: large for its pixels.
std::string noisyJpeg(int width, int height) {
  // A fixed seed gives the same bytes on every run; the generator's top byte is kept, as its low
  // bits repeat quickly.
  std::uint32_t seed = 12345;
  const auto noise = [&seed] { return static_cast<std::uint8_t>((seed = seed * 1664525 + 1013904223) >> 24); };
  // Quality 98 keeps nearly all of the noise, so the JPEG is large for its pixel count.
  return player::testing::jpegOf(width, height, false,
                                 [&](int, int) { return player::testing::Color{noise(), noise(), noise()}; }, 98);
}

// The numerator is over 8: the largest n whose scaled longest side is within 3000. For 4032 x
// 3024, 6/8 gives 3024 and is too large, while 5/8 gives 2520, so 5. For 30000 x 10 even 1/8 gives
// 3750, yet 1 is still returned, as no smaller scale exists.
TEST(ScaledCopy, DctScaleBringsTheLongestSideUnderTheLimit) {
  const struct {
    int width, height, numerator;
  } cases[] = {{3000, 2000, 8}, {6000, 4000, 4}, {4000, 6000, 4}, {4032, 3024, 5}, {3001, 10, 7}, {30000, 10, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(picture::dctScaleNumerator(c.width, c.height, 3000), c.numerator) << c.width << " x " << c.height;
}


// The bytes of a base64 text.
std::string fromBase64(std::string_view text) {
  // The standard base64 alphabet; a digit's position in it is its six-bit value.
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const auto value = digits.find(c);
    // The first character outside the alphabet ends the text: the padding, or the closing quote
    // when a slice runs to it.
    if (value == std::string::npos) break;  // padding
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    // Each digit adds six bits; once eight or more are pending, the top eight become a byte and
    // the rest stay pending. Older bits are never masked off, but the char cast keeps only the low
    // eight. For "Zg", Z (25) then g (32) give 1632 with 12 bits pending, and 1632 >> 4 is 102,
    // the byte 'f'.
    if ((count += 6) >= 8) bytes += static_cast<char>(bits >> (count -= 8));
  }
  return bytes;
}

// The size of a JPEG, once decoded whole; nothing when it does not decode.
// libjpeg's errors long-jump back; the decoder and its row live on the heap.
struct JpegCheck {
  // Zero-initialised, so the struct starts in a known state before it is created below.
  jpeg_decompress_struct d{};
  jpeg_error_mgr error{};
  std::jmp_buf jump;
  std::vector<JSAMPLE> row;
  // Runs on every return, including after a long jump, because the unique_ptr owning it goes out
  // of scope.
  ~JpegCheck() { jpeg_destroy_decompress(&d); }
};
std::optional<std::pair<int, int>> decodedJpegSize(const std::string& jpeg) {
  auto c = std::make_unique<JpegCheck>();
  c->d.err = jpeg_std_error(&c->error);
  // A lambda with no captures converts to the plain function pointer libjpeg wants; it finds the
  // jump buffer through the decoder's client_data.
  c->error.error_exit = [](j_common_ptr info) { std::longjmp(reinterpret_cast<JpegCheck*>(info->client_data)->jump, 1); };
  c->d.client_data = c.get();
  jpeg_create_decompress(&c->d);
  // setjmp returns zero the first time; any later libjpeg error lands back here with a non-zero
  // value and reports no size.
  if (setjmp(c->jump)) return std::nullopt;
  // The decoder reads straight from the string's bytes, which live until this function returns.
  jpeg_mem_src(&c->d, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&c->d, TRUE);
  jpeg_start_decompress(&c->d);
  // One scanline's room: the decoded width times the components per pixel.
  c->row.resize(static_cast<std::size_t>(c->d.output_width) * c->d.output_components);
  // Every row is read, so damage anywhere in the data, not just in the header, raises an error.
  while (c->d.output_scanline < c->d.output_height) {
    JSAMPROW rows[] = {c->row.data()};
    jpeg_read_scanlines(&c->d, rows, 1);
  }
  jpeg_finish_decompress(&c->d);
  return std::pair{static_cast<int>(c->d.output_width), static_cast<int>(c->d.output_height)};
}

// A picture that would push the page past the limit travels as a JPEG copy
// of at most 3000 pixels a side, whatever kind it is.
TEST_F(MailPageFixture, APictureThatWouldPassTheLimitTravelsAsAScaledJpegCopy) {
  struct Case {
    const char* name;
    std::string bytes;
    int width, height;          // the picture's
    int copyWidth, copyHeight;  // the copy's
  };
  // A hash of the coordinates rather than a generator, so each pixel's colour is fixed whatever
  // the order it is asked in.
  const auto noise = [](int x, int y) {
    const std::uint32_t v =
        ((static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u)) * 2654435761u;
    return testing::Rgba{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                         static_cast<std::uint8_t>(v >> 8)};
  };
  const auto png = testing::pngOf({.width = 3600, .height = 2400}, noise);
  const Case cases[] = {
      // Noise at quality 98: well over 15 MB once in base64. 7/8 of 3200 is
      // 2800, the largest DCT scale within 3000 pixels.
      {"Big.jpg", noisyJpeg(3200, 2400), 3200, 2400, 2800, 2100},
      // A PNG of noise, about 26 MB: pairs of pixels each way.
      {"Big.png", std::string(png.begin(), png.end()), 3600, 2400, 1800, 1200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(deep + c.name, c.bytes);
    // Base64 writes four characters per three bytes, so the picture alone, once encoded, already
    // exceeds the limit; without this the test would not reach scaling.
    ASSERT_GT(c.bytes.size() * 4 / 3, kMailPageLimit);
    request.picture = deep + c.name;
    request.page.width = c.width;
    request.page.height = c.height;
    const MailPageOutcome outcome = writeMailPage(files, request);
    ASSERT_EQ(outcome.status, MailPageOutcome::Status::Written) << outcome.problem;
    EXPECT_TRUE(outcome.scaled);
    EXPECT_LT(outcome.size, kMailPageLimit);
    const std::string page = readFile(request.path);
    EXPECT_EQ(page.size(), outcome.size);
    // The applet's size becomes the copy's, not the picture's.
    EXPECT_NE(page.find("width=\"" + std::to_string(c.copyWidth) + "\" height=\"" + std::to_string(c.copyHeight) + "\""),
              std::string::npos);
    const std::string prefix = "data-tessellix-file=\"" + std::string(c.name) + "\" src=\"data:image/jpeg;base64,";
    const auto at = page.find(prefix);
    ASSERT_NE(at, std::string::npos);
    const auto start = at + prefix.size();
    // The digits run from just after the prefix to the next quote; they are decoded, then the
    // bytes are decoded as a JPEG to prove the copy is whole and of the stated size.
    const auto size = decodedJpegSize(fromBase64(std::string_view(page).substr(start, page.find('"', start) - start)));
    ASSERT_TRUE(size.has_value()) << "the copy does not decode as a JPEG";
    EXPECT_EQ(*size, (std::pair{c.copyWidth, c.copyHeight}));
  }
}

TEST_F(MailPageFixture, APictureThatCannotBeScaledLeavesNoFile) {
  // A JPEG name over bytes that are no JPEG, large enough to need scaling.
  writeFile(deep + "Broken.jpg", std::string(12'000'000, 'x'));
  request.picture = deep + "Broken.jpg";
  const MailPageOutcome outcome = writeMailPage(files, request);
  EXPECT_EQ(outcome.status, MailPageOutcome::Status::PictureUnreadable);
  EXPECT_NE(outcome.problem.find("could not be made small enough"), std::string::npos) << outcome.problem;
  EXPECT_TRUE(testing::folderNames(out).empty());
}

TEST(BrowserPage, NamesTheCopiesBesideItNotThePathsOfTheMaker) {
  // With "Page plays in today's browsers" the page's params name the copies
  // beside it; the applet page keeps the texts as typed.
  for (const bool modern : {true, false}) {
    SCOPED_TRACE(modern);
    tx::testing::AppFixture f;
    f.options().modernpagebox.checked = modern;
    f.options().openbox.setText("/home/ann/pics/start.gif");
    f.options().soundbox.setText("/home/ann/snd/tada.wav");
    f.options().closebox.setText("/home/ann/pics/done.png");
    // The page settings come from the forms, then the picture's path is applied to them as for
    // publishing.
    const PageSettings s = publishedPage(app::pageSettingsOf(f.main()), "/home/ann/pics/Cat.jpg");
    EXPECT_EQ(s.opening, modern ? "start.gif" : "/home/ann/pics/start.gif");
    EXPECT_EQ(s.sound, modern ? "tada.wav" : "/home/ann/snd/tada.wav");
    EXPECT_EQ(s.completion, modern ? "done.png" : "/home/ann/pics/done.png");
    // An address in the completion field is kept as typed in both modes, not cut down to a name.
    f.options().closebox.setText("www.example.com/Done/Page.html");
    EXPECT_EQ(publishedPage(app::pageSettingsOf(f.main()), "/home/ann/pics/Cat.jpg").completion, "www.example.com/Done/Page.html");
  }
}

// Make Puzzle with the option ticked: the page beside the other outputs for
// every Build For choice, named in the summary with its size.
TEST(MailPageBuild, EveryBuildWritesItAndTheSummaryNamesIt) {
  for (const char* button : {"webbutton", "windowsbutton", "bothbutton"}) {
    SCOPED_TRACE(button);
    testing::BuildFixture f;
    writeFile(f.programFolder + "puzzle.js", "/* the web player */");
    f.options().mailpagebox.checked = true;
    f.choose(f.picture);
    f.make(button);
    ASSERT_TRUE(f.main().lastBuild && f.main().lastBuild->madePuzzle()) << f.lastBox().text;
    const std::string page = f.pics + "Cat.puzzle.html";
    // The form records the written page's path for later use.
    EXPECT_EQ(f.main().mailpagefile, page);
    const std::string text = readFile(page);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find(f.root.folder()), std::string::npos);
    EXPECT_TRUE(f.lastBox().text.ends_with("\r\n\r\nTo e-mail the puzzle, attach " + page + " (" +
                                           readableSize(text.size()) +
                                           "): this one file is the whole puzzle, and it plays in any browser, on a "
                                           "computer or a phone."))
        << f.lastBox().text;
    // The page is the file to e-mail; mail services refuse programs, so a
    // program is to be copied.
    const std::string exe = f.pics + "Cat.exe", html = f.pics + "Cat.html";
    // Passing true to the program summaries is expected to leave out their e-mail wording, as the
    // page now takes that role.
    const std::map<std::string, std::string> summaries = {
        {"webbutton", webPageSummary(f.picture, html)},
        {"windowsbutton", windowsSummary(exe, package::PuzzleSystem::Windows, true)},
        {"bothbutton", bothSummary(f.picture, html, exe, {}, package::PuzzleSystem::Windows, true)}};
    EXPECT_TRUE(f.lastBox().text.starts_with(summaries.at(button))) << f.lastBox().text;
    // The first "e-mail" in the text must be the one inside the closing sentence, three characters
    // after its start, so no earlier part of the summary mentions e-mail.
    EXPECT_EQ(f.lastBox().text.find("e-mail"), f.lastBox().text.find("To e-mail the puzzle") + 3) << f.lastBox().text;
  }
  // Without the page, the program may be e-mailed as before.
  EXPECT_NE(windowsSummary("Cat.exe").find("copied or e-mailed"), std::string::npos);
  // With default arguments both summaries still offer e-mailing the program.
  EXPECT_NE(bothSummary("Cat.jpg", "Cat.html", "Cat.exe").find("Copy or e-mail Cat.exe"), std::string::npos);
}

// A puzzle program that could not be made (a file missing): the page is
// written, and the summary does not call it the whole puzzle.
TEST(MailPageBuild, AfterAFailedProgramThePageIsNotCalledTheWholePuzzle) {
  // The completion file is missing, so the program fails, while the page is still written.
  for (const char* button : {"windowsbutton", "bothbutton"}) {
    SCOPED_TRACE(button);
    testing::BuildFixture f;
    writeFile(f.programFolder + "puzzle.js", "/* the web player */");
    f.options().mailpagebox.checked = true;
    f.options().closebox.setText(f.pics + "gone.bmp");
    f.choose(f.picture);
    f.make(button);
    // One box reports the missing file and one gives the summary; nothing else is shown.
    ASSERT_EQ(f.ui.boxes().size(), 2u);
    EXPECT_EQ(f.ui.boxes()[0].caption, "File Not Found");
    const std::string page = f.pics + "Cat.puzzle.html";
    const std::string summary = f.lastBox().text;
    EXPECT_EQ(summary.find("whole puzzle"), std::string::npos) << summary;
    EXPECT_TRUE(summary.ends_with("\r\n\r\nThe one-file page for e-mail, " + page + " (" +
                                  readableSize(readFile(page).size()) +
                                  "), was written from the same settings, without any file reported missing or too "
                                  "large above."))
        << summary;
  }
}

TEST(MailPageBuild, APageThatCannotBeMadeIsReportedAndTheRestStands) {
  // The one-file page needs puzzle.js, so only that output fails.
  testing::BuildFixture f;  // no puzzle.js in the program folder
  f.options().mailpagebox.checked = true;
  f.choose(f.picture);
  f.make("bothbutton");
  const auto& boxes = f.ui.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "One-File Page Not Written");
  EXPECT_EQ(boxes[0].text, "File: " + f.programFolder +
                               "puzzle.js could not be read.  The one-file page for e-mail was not made; the other "
                               "files were.");
  EXPECT_NE(boxes[1].text.find("A Windows puzzle program, and a puzzle web page have been created."), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(f.pics + "Cat.exe"));
  EXPECT_FALSE(std::filesystem::exists(f.pics + "Cat.puzzle.html"));
  EXPECT_TRUE(f.main().mailpagefile.empty());
  // The build's status says so: the command line's exit status follows it.
  EXPECT_FALSE(f.main().lastBuild->madePuzzle());
  EXPECT_TRUE(f.main().tellbutton.enabled);
}

// Sizes read in decimal units: a single byte still reads as 1 KB, and megabytes keep one decimal,
// so 14,960,000 rounds to 15.0 rather than dropping the decimal.
TEST(MailPageSummary, SizesReadAsPeopleReadThem) {
  EXPECT_EQ(readableSize(1), "1 KB");
  EXPECT_EQ(readableSize(850'000), "850 KB");
  EXPECT_EQ(readableSize(2'449'999), "2.4 MB");
  EXPECT_EQ(readableSize(14'960'000), "15.0 MB");
}

}  // namespace
}  // namespace tx::make
