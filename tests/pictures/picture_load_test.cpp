// Loading real picture files: the size each reports, and a clean failure for
// every kind of bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include <zlib.h>

#include "formats/picture_header.h"
#include "picture/picture.h"
#include "pictures/picture_cases.h"
#include "pictures/picture_fixtures.h"
#include "support/png_writer.h"
#include "support/temp_dir.h"

namespace tx::picture {
namespace {

using testing::TempDir;
using testing::writeFile;
using namespace testing::pictures;

// Each fixture is written to a real file under its own name, because the extension chooses the
// decoder. The whole reported info must match the fixture's expectation, not just the size.
TEST(PictureLoading, ValidPicturesReportTheirKindAndSize) {
  TempDir dir;
  platform::NativeFiles files;
  for (const ValidPicture& picture : validPictures()) {
    SCOPED_TRACE(picture.fileName);
    // The same temp folder is reused for every fixture, so each file name must be distinct within
    // validPictures().
    writeFile(dir.file(picture.fileName), picture.bytes);
    const PictureLoad result = loadPicture(files, dir.file(picture.fileName));
    // ASSERT stops at the first fixture that fails to load, and prints the loader's detail, so the
    // size comparison below never runs on a failed result.
    ASSERT_TRUE(result) << result.detail();
    EXPECT_EQ(result.info(), picture.expected);
  }
}

// The header reader that the Windows programs run before GDI+ agrees with
// the loader: the same size (for an icon, the largest image, which bounds
// what is decoded), the same coefficients, and nothing from a file cut
// short inside its header.
TEST(PictureHeader, ReadsTheSizeTheLoaderReportsFromBytesInMemory) {
  for (const ValidPicture& picture : validPictures()) {
    if (picture.bytes.empty()) continue;
    SCOPED_TRACE(picture.fileName);
    const auto header = formats::readPictureHeader(picture.bytes);
    ASSERT_TRUE(header);
    // For an icon the header gives the largest image in the directory, while the loader may report
    // another, so the header is only checked as an upper bound.
    if (picture.expected.kind == PictureKind::Icon) {
      EXPECT_GE(header->width, picture.expected.width);
      EXPECT_GE(header->height, picture.expected.height);
    } else {
      EXPECT_EQ(header->width, picture.expected.width);
      EXPECT_EQ(header->height, picture.expected.height);
    }
    EXPECT_EQ(header->coefficientBytes, picture.expected.jpegCoefficientBytes);
    // A PNG prefix stops short of the IHDR chunk's four CRC bytes; other kinds are cut to 12
    // bytes. std::min keeps first() inside fixtures shorter than that.
    const std::size_t headerEnd = picture.expected.kind == PictureKind::Png ? kPngHeaderLength - 4 : 12;
    EXPECT_FALSE(formats::readPictureHeader(std::span(picture.bytes).first(std::min(headerEnd, picture.bytes.size()))))
        << "cut short inside its header";
  }
  // An icon whose directory says 16 x 16 but whose PNG image is 70000 wide.
  Bytes icon = makeIco({{16, 16, 32, true}});
  // The icon directory starts after a 6-byte header, and the first 16-byte entry keeps its image
  // offset at byte 12, hence 6 + 12.
  const std::size_t image = formats::readLE32(icon, 6 + 12);
  // Byte 16 of the embedded PNG begins its IHDR width; the value is written big-endian, most
  // significant byte first, as PNG stores it.
  for (int i = 0; i < 4; ++i) icon.at(image + 16 + i) = static_cast<std::uint8_t>(70000 >> (24 - 8 * i));
  const auto header = formats::readPictureHeader(icon);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 70000);
  // The header reports the image's real width over the directory's 16, and that width alone makes
  // it unplayable.
  EXPECT_FALSE(formats::headerPlayable(*header));
  // A progressive JPEG is limited by its coefficients: 8192 x 8192 at 4:2:0
  // needs 192 MiB of them, the same picture as a baseline JPEG none.
  const auto progressive = formats::readPictureHeader(withJpegSize(makeJpeg(16, 16, true), 8192, 8192));
  ASSERT_TRUE(progressive);
  // std::int64_t{192} << 20 is 192 MiB; the shift is done in 64 bits.
  EXPECT_EQ(progressive->coefficientBytes, std::int64_t{192} << 20);
  EXPECT_FALSE(formats::headerPlayable(*progressive));
  // The same size without progression passes headerPlayable, so the refusal above comes from the
  // coefficients and not from the dimensions.
  const auto baseline = formats::readPictureHeader(withJpegSize(makeJpeg(16, 16, false), 8192, 8192));
  ASSERT_TRUE(baseline);
  EXPECT_TRUE(formats::headerPlayable(*baseline));
}

TEST(PictureLoading, GifFixturesCarryTheVersionTheyClaim) {
  // The table's GIFs must really be one of each version.
  const Bytes gif87 = makeGif(20, 10, {{0, 0, 20, 10}}, false);
  // The first six bytes of a GIF are its signature and version, which is what the table's version
  // claim rests on.
  EXPECT_EQ(std::string(gif87.begin(), gif87.begin() + 6), "GIF87a");
  const Bytes gif89 = makeGif(40, 30, {{5, 5, 10, 8}}, true);
  EXPECT_EQ(std::string(gif89.begin(), gif89.begin() + 6), "GIF89a");
}

// Changes `bytes` at little-endian 32-bit field `at`.
Bytes patched32(Bytes bytes, std::size_t at, std::uint32_t value) {
  putLe32(bytes, at, value);
  return bytes;
}
// Like patched32, but for a 16-bit little-endian field.
Bytes patched16(Bytes bytes, std::size_t at, std::uint32_t value) {
  putLe16(bytes, at, value);
  return bytes;
}
// Used only to shorten here; a larger length would pad the copy with zero bytes.
Bytes cut(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}
// Requires from + count to be no more than the size; the erase takes those bytes out and closes
// the gap.
Bytes without(Bytes bytes, std::size_t from, std::size_t count) {
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
  return bytes;
}
// Deterministic filler: 151 is odd, so i * 151 + 7 taken mod 256 gives each byte value once in
// every 256 positions. For example, i = 0, 1, 2 give 7, 158, 53.
Bytes garbage(std::size_t length) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 151 + 7);
  return bytes;
}

// A PNG with IHDR bytes from `at` replaced and the chunk's CRC made anew
// (by zlib), so that the field itself is what the loader judges. The fields
// sit at 16 (width), 20 (height), 24 (depth), 25 (colour type) and 26..28
// (methods); the CRC at 29.
Bytes withIhdrField(Bytes png, std::size_t at, const std::vector<std::uint8_t>& value) {
  // Requires at + value.size() to stay inside the IHDR data. Several bytes can be replaced at
  // once, as in the depth and colour-type pair.
  std::copy(value.begin(), value.end(), png.begin() + static_cast<std::ptrdiff_t>(at));
  // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12; the length field
  // before them is not included.
  const auto crc = static_cast<std::uint32_t>(::crc32(0, png.data() + 12, 17));
  // The new CRC is stored big-endian over the old one.
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// One bad input: `what` labels the trace, `fileName` picks the decoder by its extension, and
// `expected` is the error it must give. Rows that leave `expected` out count as Malformed.
struct BrokenPicture {
  std::string what;
  std::string fileName;
  Bytes bytes;
  LoadError expected = LoadError::Malformed;
};

// Each base picture is built once. Because the helpers take Bytes by value, every row damages its
// own copy and the bases stay intact.
std::vector<BrokenPicture> brokenPictures() {
  const Bytes bmp = makeBmp({.width = 8, .height = 8, .bitCount = 24});
  const Bytes ico = makeIco({{16, 16, 32}, {32, 32, 32}});
  const Bytes gif = makeGif(20, 10, {{0, 0, 20, 10}}, true);
  const Bytes jpeg = makeJpeg(64, 48, false);
  const Bytes wmf = makeWmf(0, 0, 1440, 720, 1440);
  const Bytes emf = makeEmf(0, 0, 2540, 1270);
  const Bytes png = testing::pngOf({.width = 6, .height = 4}, [](int x, int y) {
    return testing::Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0};
  });
  // Captures png by reference, so each call re-signs a fresh copy of the same base.
  const auto ihdrPatched = [&](std::size_t at, std::vector<std::uint8_t> value) {
    return withIhdrField(png, at, value);
  };
  // A GIF that ends after its screen descriptor and global colour table.
  const Bytes gifHeaderOnly = [&] {
    // 13 bytes of signature and screen descriptor, then a 12-byte global colour table.
    Bytes bytes(gif.begin(), gif.begin() + 13 + 12);
    // ';' is the GIF trailer, so the file ends properly but has no image in it.
    bytes.push_back(';');
    return bytes;
  }();
  return {
      {"a JPEG named PNG", "photo.png", jpeg},
      {"an empty PNG", "empty.png", {}},
      {"a PNG cut inside its IHDR chunk", "cut.png", cut(png, 20)},
      {"a PNG cut before its IHDR CRC ends", "crc-cut.png", cut(png, kPngHeaderLength - 1)},
      {"a PNG whose IHDR fails its CRC", "crc.png", [&] {
         Bytes bytes = png;
         // Flips one bit of the last IHDR CRC byte, so the stored CRC no longer matches its chunk.
         bytes[kPngHeaderLength - 1] ^= 0x01;
         return bytes;
       }()},
      {"a PNG whose width changed after its CRC was made", "stale.png", patched32(png, 16, 0x00000700)},
      {"a PNG with a damaged signature", "signature.png", [&] {
         Bytes bytes = png;
         bytes[4] = '\n';  // a transfer that rewrote CR LF
         return bytes;
       }()},
      {"a PNG whose first chunk is not IHDR", "first.png", [&] {
         Bytes bytes = png;
         // Byte 12 is the first letter of the first chunk's type; changing it leaves no IHDR
         // first.
         bytes[12] = 'J';
         return bytes;
       }()},
      {"a PNG of width 0", "narrow.png", ihdrPatched(16, {0, 0, 0, 0})},
      {"a PNG of height 2^31", "tall.png", ihdrPatched(20, {0x80, 0, 0, 0})},
      {"a PNG of 16-bit palette", "depth.png", ihdrPatched(24, {16, 3})},
      {"a PNG of colour type 5", "type.png", ihdrPatched(25, {5})},
      {"a PNG of compression method 1", "method.png", ihdrPatched(26, {1})},
      {"a PNG of interlace method 2", "interlace.png", ihdrPatched(28, {2})},
      {"no extension", "photo", jpeg, LoadError::NoDecoder},
      {"a trailing blank after the extension", "photo.jpg ", jpeg, LoadError::NoDecoder},
      // A picture of no pixels is no picture, whatever its kind.
      {"an empty JPEG", "empty.jpg", {}},
      {"a metafile of no width", "line.wmf", makeWmf(100, 100, 100, 900, 1440)},
      {"an empty bitmap", "empty.bmp", {}},
      {"an empty GIF", "empty.gif", {}},
      {"an empty icon", "empty.ico", {}},
      {"an empty metafile", "empty.wmf", {}},
      {"an empty enhanced metafile", "empty.emf", {}},
      {"garbage named JPEG", "garbage.jpg", garbage(600)},
      {"garbage named bitmap", "garbage.bmp", garbage(600)},
      {"garbage named GIF", "garbage.gif", garbage(600)},
      {"garbage named icon", "garbage.ico", garbage(600)},
      {"garbage named metafile", "garbage.wmf", garbage(600)},
      {"garbage named enhanced metafile", "garbage.emf", garbage(600)},
      {"a JPEG named bitmap", "photo.bmp", jpeg},
      {"a bitmap named JPEG", "photo.jpg", bmp},
      {"a JPEG cut inside its header", "cut.jpg", cut(jpeg, jpegScanDataOffset(jpeg) - 1)},
      {"a JPEG of a lone start marker", "soi.jpg", cut(jpeg, 2)},
      {"a bitmap cut inside its info header", "cut.bmp", cut(bmp, 30)},
      {"a bitmap claiming 100000 x 100000 pixels", "huge.bmp", patched32(patched32(bmp, 18, 100000), 22, 100000)},
      {"a bitmap of height -2^31", "tall.bmp", patched32(bmp, 22, 0x80000000u)},
      {"a bitmap of negative width", "negative.bmp", patched32(bmp, 18, 0xFFFFFFF8u)},
      {"a bitmap of zero height", "flat.bmp", patched32(bmp, 22, 0)},
      {"a bitmap with pixel data beyond the end", "offset.bmp", patched32(bmp, 10, 0xFFFFFF00u)},
      {"a bitmap with pixel data inside its headers", "overlap.bmp", patched32(bmp, 10, 20)},
      {"a bitmap with an unknown header size", "header.bmp", patched32(bmp, 14, 64)},
      {"a bitmap of 2 planes", "planes.bmp", patched16(bmp, 26, 2)},
      {"a bitmap of 7 bits per pixel", "depth.bmp", patched16(bmp, 28, 7)},
      {"a bitmap of embedded PNG data", "png.bmp", patched32(bmp, 30, 5)},
      {"an RLE8 bitmap whose data runs past the end", "rle.bmp",
       patched32(makeBmp({.width = 8, .height = 3, .bitCount = 8, .compression = 1}), 34, 4096)},
      {"an RLE8 bitmap of 24 bits per pixel", "rle24.bmp", patched32(bmp, 30, 1)},
      {"a 4-bit bitmap of 4 billion colours", "colours.bmp",
       patched32(makeBmp({.width = 8, .height = 3, .bitCount = 4}), 46, 0xFFFFFFFFu)},
      {"a 24-bit bitmap whose colour table runs past the end", "table.bmp", patched32(bmp, 46, 0x10000000u)},
      {"an icon of 65535 images in 22 bytes", "many.ico", cut(patched16(ico, 4, 65535), 22)},
      {"an icon without images", "none.ico", patched16(ico, 4, 0)},
      {"a cursor", "cursor.ico", patched16(ico, 2, 2)},
      {"an icon whose image lies past the end", "far.ico", patched32(ico, 6 + 12, 0xFFFFFFF0u)},
      {"an icon whose image is 4 GB", "big.ico", patched32(ico, 6 + 8, 0xFFFFFFFFu)},
      {"an icon whose image is neither bitmap nor PNG", "junk.ico", patched32(makeIco({{32, 32, 32}}), 6 + 16, 12345)},
      {"an icon image cut short", "short.ico", cut(ico, ico.size() - 1)},
      {"a GIF without images", "header.gif", gifHeaderOnly},
      {"a GIF cut inside its first image", "cut.gif", cut(gif, gif.size() - 8)},
      {"a GIF stamp and garbage", "stamp.gif", [] {
         Bytes bytes = garbage(200);
         // Copies the six letters only, not the literal's terminating zero.
         std::copy_n("GIF89a", 6, bytes.begin());
         return bytes;
       }()},
      {"a metafile without the placeable header", "plain.wmf", without(wmf, 0, 22)},
      {"a metafile with a wrong checksum", "checksum.wmf", patched16(wmf, 20, 0x1234)},
      {"a metafile of zero units per inch", "inch.wmf", makeWmf(0, 0, 100, 100, 0)},
      {"a metafile without its end record", "noend.wmf", cut(wmf, wmf.size() - 6)},
      {"a metafile record of size zero", "zero.wmf", patched32(wmf, 40, 0)},
      {"a metafile record of 2 billion words", "long.wmf", patched32(wmf, 40, 0x7FFFFFFF)},
      {"an enhanced metafile of 4 GB", "huge.emf", patched32(emf, 48, 0xFFFFFFFFu)},
      {"an enhanced metafile without signature", "sig.emf", patched32(emf, 40, 0x20202020)},
      {"an enhanced metafile of another record type first", "type.emf", patched32(emf, 0, 2)},
      {"an enhanced metafile record of size zero", "zero.emf", patched32(emf, 92, 0)},
      {"an enhanced metafile without its end record", "noend.emf", patched32(cut(emf, 100), 48, 100)},
  };
}

// On a wrong success, the message shows the size the broken input was taken for.
TEST(PictureLoading, BrokenPicturesDoNotLoad) {
  TempDir dir;
  platform::NativeFiles files;
  for (const BrokenPicture& picture : brokenPictures()) {
    SCOPED_TRACE(picture.what);
    writeFile(dir.file(picture.fileName), picture.bytes);
    const PictureLoad result = loadPicture(files, dir.file(picture.fileName));
    ASSERT_FALSE(result) << "loaded as " << result.info().width << " x " << result.info().height;
    EXPECT_EQ(result.error(), picture.expected) << result.detail();
  }
}

// Width 0x7FFFFFFF, the largest signed 32-bit value, loads, while 2^31 in the table above does
// not. Success here does not depend on the pixel data matching the new size.
TEST(PictureLoading, PngSizeComesFromAnIhdrWithAValidCrc) {
  // The counterpart of the field rows above: the same re-signing with sane
  // fields loads, and reports the new size.
  TempDir dir;
  platform::NativeFiles files;
  // A 2 x 2 base image; each case re-signs one IHDR field of it.
  const Bytes png = testing::pngOf({.width = 2, .height = 2}, [](int, int) { return testing::Rgba{1, 2, 3}; });
  // {0, 1, 0, 0} read big-endian is 65536. Depth 1 with colour type 0 is 1-bit grey.
  const std::pair<Bytes, PictureInfo> cases[] = {
      {withIhdrField(png, 16, {0x7F, 0xFF, 0xFF, 0xFF}), {PictureKind::Png, 0x7FFFFFFF, 2}},
      {withIhdrField(png, 20, {0, 1, 0, 0}), {PictureKind::Png, 2, 65536}},
      {withIhdrField(png, 24, {1, 0}), {PictureKind::Png, 2, 2}},  // 1-bit grey
  };
  // Every case overwrites the same p.png, so each load sees only its own bytes.
  for (const auto& [bytes, expected] : cases) {
    writeFile(dir.file("p.png"), bytes);
    const PictureLoad result = loadPicture(files, dir.file("p.png"));
    ASSERT_TRUE(result) << result.detail();
    EXPECT_EQ(result.info(), expected);
  }
}

// A bitmap one byte short must fail at every bit depth. The specs also cover top-down rows
// (negative height), the 12-byte core header, and RLE8 and RLE4 compression.
TEST(PictureLoading, BitmapPixelDataMustBeCompleteAtEveryDepth) {
  TempDir dir;
  platform::NativeFiles files;
  // All specs share width 9, which is not a whole number of bytes at the lower depths, so row
  // padding is included in what must be complete.
  const std::vector<BmpSpec> specs = {
      {.width = 9, .height = 5, .bitCount = 1},
      {.width = 9, .height = 5, .bitCount = 4},
      {.width = 9, .height = 5, .bitCount = 8},
      {.width = 9, .height = 5, .bitCount = 16},
      {.width = 9, .height = 5, .bitCount = 24},
      {.width = 9, .height = -5, .bitCount = 32},
      {.width = 9, .height = 5, .bitCount = 24, .headerSize = 12},
      {.width = 9, .height = 5, .bitCount = 8, .compression = 1},
      {.width = 9, .height = 5, .bitCount = 4, .compression = 2},
  };
  for (const BmpSpec& spec : specs) {
    // The trace names the depth and compression, since several specs share a bit count.
    SCOPED_TRACE("bits " + std::to_string(spec.bitCount) + ", compression " + std::to_string(spec.compression));
    const Bytes whole = makeBmp(spec);
    writeFile(dir.file("whole.bmp"), whole);
    writeFile(dir.file("short.bmp"), cut(whole, whole.size() - 1));
    EXPECT_TRUE(loadPicture(files, dir.file("whole.bmp")));
    EXPECT_FALSE(loadPicture(files, dir.file("short.bmp")));
  }
}

// Only the last extension of the file name counts. A dot in a folder name, a trailing dot, an
// empty path, ".jpe" and ".tif" give no kind.
TEST(PictureLoading, ExtensionPicksTheDecoderIgnoringLetterCase) {
  const std::vector<std::pair<std::string, std::optional<PictureKind>>> cases = {
      {"/pics/PHOTO.JPEG", PictureKind::Jpeg}, {"/pics/a.jpg", PictureKind::Jpeg},
      {"/pics/a.Bmp", PictureKind::Bitmap},    {"/pics/a.GIF", PictureKind::Gif},
      {"/pics/a.ico", PictureKind::Icon},      {"/pics/a.wmf", PictureKind::Metafile},
      {"/pics/a.EMF", PictureKind::EnhancedMetafile},
      {"/pics/photo.png", PictureKind::Png},   {"/pics/PHOTO.PNG", PictureKind::Png},
      {"/pics/photo", std::nullopt},           {"/pics.jpg/photo", std::nullopt},
      {"/pics/photo.png.jpg", PictureKind::Jpeg},
      {"/pics/photo.", std::nullopt},          {"", std::nullopt},
      {"/pics/a.jpe", std::nullopt},           {"/pics/a.tif", std::nullopt},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(pictureKindForPath(path), kind) << path;
}

// A folder, a missing name and a FIFO all give NotAFile. Opening a FIFO for reading blocks until a
// writer appears, so a hang here points at the loader opening it.
TEST(PictureLoading, OnlyRegularFilesAreOpened) {
  TempDir dir;
  platform::NativeFiles files;
  std::filesystem::create_directory(dir.file("folder.jpg"));
  ASSERT_EQ(::mkfifo(dir.file("pipe.gif").c_str(), 0600), 0);

  // Each literal is copied into a std::string, which dir.file() is then given.
  for (const std::string name : {"folder.jpg", "missing.jpg", "pipe.gif"}) {
    const PictureLoad result = loadPicture(files, dir.file(name));
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), LoadError::NotAFile) << name;
  }
  // An empty path must fail too; which error it gives is not checked.
  EXPECT_FALSE(loadPicture(files, ""));
}

// Files whose reads fail after a number of bytes, or which cannot be opened.
class FailingFiles : public platform::NativeFiles {
 public:
  // nullopt makes every open fail; a number sets how many bytes each handle may read.
  explicit FailingFiles(std::optional<std::size_t> readableBytes) : readableBytes_(readableBytes) {}

  // Throws the same FileError a failed native open would; otherwise it wraps the real handle with
  // its own budget.
  std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode) override {
    if (!readableBytes_) throw platform::FileError("Cannot open file " + path, path);
    return std::make_unique<Handle>(NativeFiles::open(path, mode), *readableBytes_);
  }

 private:
  // Spends the budget on each read request, and passes every other call to the real handle.
  class Handle : public platform::FileHandle {
   public:
    Handle(std::unique_ptr<platform::FileHandle> real, std::size_t budget) : real_(std::move(real)), budget_(budget) {}
    std::size_t read(std::span<std::uint8_t> buffer) override {
      // A request larger than the budget left fails whole; there is no partial read. With 12 left,
      // a 16-byte request throws even though 12 bytes could be served. Requested sizes are
      // counted, not bytes actually returned.
      if (buffer.size() > budget_) throw platform::FileError("Read error", "");
      budget_ -= buffer.size();
      return real_->read(buffer);
    }
    // Only reads are limited; writes, seeks and queries behave like the native file.
    std::size_t write(std::span<const std::uint8_t> data) override { return real_->write(data); }
    std::uint64_t seek(std::int64_t offset, platform::SeekFrom from) override { return real_->seek(offset, from); }
    std::uint64_t position() override { return real_->position(); }
    std::uint64_t size() override { return real_->size(); }
    bool sync() override { return real_->sync(); }
    bool close() override { return real_->close(); }

   private:
    std::unique_ptr<platform::FileHandle> real_;
    std::size_t budget_;
  };
  // Copied into each handle at open, so every open starts with the full budget.
  std::optional<std::size_t> readableBytes_;
};

TEST(PictureLoading, FailingReadsAreUnreadableInEveryDecoder) {
  TempDir dir;
  for (const ValidPicture& picture : validPictures()) {
    if (picture.bytes.empty()) continue;
    SCOPED_TRACE(picture.fileName);
    writeFile(dir.file(picture.fileName), picture.bytes);
    FailingFiles unopenable(std::nullopt);
    FailingFiles failingAtOnce(0);
    // A budget of 0 makes any non-empty read throw, so both the open failure and the first read
    // failure must map to Unreadable in every decoder.
    for (FailingFiles* files : {&unopenable, &failingAtOnce}) {
      const PictureLoad result = loadPicture(*files, dir.file(picture.fileName));
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), LoadError::Unreadable) << result.detail();
    }
  }
}

TEST(PictureLoading, AReadFailingMidwayInsideLibjpegOrGiflibIsUnreadable) {
  // The failure is raised inside the libraries' read callbacks.
  TempDir dir;
  writeFile(dir.file("big.jpg"), makeJpeg(64, 48, false));
  writeFile(dir.file("big.gif"), makeGif(20, 10, {{0, 0, 20, 10}}, true));
  // The reads that reach 12 bytes pass, so the first failing request comes from inside the
  // library's own read callback, and the error must still come out as Unreadable.
  FailingFiles files(12);
  for (const std::string name : {"big.jpg", "big.gif"}) {
    const PictureLoad result = loadPicture(files, dir.file(name));
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), LoadError::Unreadable) << name << ": " << result.detail();
  }
}

// A new holder is empty with size 0. A failed load leaves the last good picture in place, and only
// lastError changes.
TEST(PictureHolder, StartsEmptyAndKeepsThePreviousPictureWhenALoadFails) {
  TempDir dir;
  platform::NativeFiles files;
  writeFile(dir.file("a.gif"), makeGif(40, 30, {{5, 5, 10, 8}}, true));
  writeFile(dir.file("b.bmp"), makeBmp({.width = 11, .height = 3}));
  writeFile(dir.file("bad.jpg"), garbage(100));

  PictureHolder image;
  EXPECT_TRUE(image.empty());
  EXPECT_EQ(image.width(), 0);
  EXPECT_EQ(image.height(), 0);

  ASSERT_TRUE(image.load(files, dir.file("a.gif")));
  EXPECT_EQ(image.width(), 40);
  EXPECT_EQ(image.height(), 30);

  // Garbage, a missing file and an unknown extension each fail without touching the picture held.
  for (const std::string name : {"bad.jpg", "missing.bmp", "a.tif"}) {
    EXPECT_FALSE(image.load(files, dir.file(name))) << name;
    EXPECT_EQ(image.picture(), (PictureInfo{PictureKind::Gif, 40, 30})) << name;
  }
  // lastError keeps the last failure only: a.tif has no decoder.
  EXPECT_EQ(image.lastError(), LoadError::NoDecoder);

  // A successful load replaces the held picture and its kind.
  ASSERT_TRUE(image.load(files, dir.file("b.bmp")));
  EXPECT_EQ(image.picture(), (PictureInfo{PictureKind::Bitmap, 11, 3}));
}

}  // namespace
}  // namespace tx::picture
