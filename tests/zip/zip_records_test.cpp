// The member, central and end records byte for byte, reading them back,
// finding the end record, date clamping, the CP437 names and every sort
// mode of the member list.
#include <gtest/gtest.h>

#include "formats/little_endian.h"
#include "memory_file.h"
#include "platform/paths.h"
#include "zip/cp437.h"
#include "zip/dos_time.h"
#include "zip/sorted_zip.h"
#include "zip/zip_errors.h"
#include "zip/zip_records.h"

namespace tx::zip {
namespace {

using Bytes = std::vector<std::uint8_t>;

// These helpers read little-endian fields at absolute byte offsets, which is how the zip records
// store their numbers.
std::uint32_t le32(const Bytes& b, std::size_t at) { return formats::readLE32(b, at); }
std::uint16_t le16(const Bytes& b, std::size_t at) { return formats::readLE16(b, at); }
// Copies n bytes from an offset into a string, so a stored name can be compared as text.
std::string textAt(const Bytes& b, std::size_t at, std::size_t n) { return std::string(b.begin() + at, b.begin() + at + n); }

// Each fixed field gets a distinct value, so that every field can be found at its own offset in
// the written records.
TZipHeaderInfo puzzleMember() {
  TZipHeaderInfo h;
  h.SetFileName("puzzle.exe");
  h.LastModDateTime = joinDosDateTime({2024, 5, 17, 13, 45, 30});
  h.CRC32 = 0x12345678;
  h.CompressedSize = 1000;
  h.UncompressedSize = 4000;
  h.InternalAttributes = 0;
  h.ExternalAttributes = 0x20;
  return h;
}

TEST(ZipRecords, LocalAndCentralHeadersOfTheSystemsOneMember) {
  Bytes bytes(7, 0xEE);  // a prefix: offsets are absolute
  auto stream = tx::testing::memoryStream(bytes);
  // The local header starts after the 7-byte prefix, and the test expects RelativeOffset to become
  // 7, the stream position where that header was written.
  stream->seek(7);
  TZipHeaderInfo h = puzzleMember();
  h.WriteLocalHeader(*stream);
  const std::uint64_t centralAt = stream->position();
  h.WriteCentralHeader(*stream);
  stream->close();

  EXPECT_EQ(h.RelativeOffset, 7u);
  // The local header is 30 fixed bytes plus the 10 name bytes, so 40. The central header is 46
  // fixed bytes plus the 10 name bytes, so 56. Neither has extra fields or a comment.
  ASSERT_EQ(bytes.size(), 7u + 40 + 56);
  const std::size_t l = 7;
  // After the signature come version needed 20, flags 0 and method 8, at offsets 4, 6 and 8.
  EXPECT_EQ(le32(bytes, l), 0x04034B50u);
  EXPECT_EQ(le16(bytes, l + 4), 20);
  EXPECT_EQ(le16(bytes, l + 6), 0);
  EXPECT_EQ(le16(bytes, l + 8), 8);
  EXPECT_EQ(le32(bytes, l + 10), h.LastModDateTime);  // time word, then date word
  // The CRC, compressed size and uncompressed size sit at 14, 18 and 22. Name length 10 and extra
  // length 0 sit at 26 and 28, and the name starts at 30.
  EXPECT_EQ(le32(bytes, l + 14), 0x12345678u);
  EXPECT_EQ(le32(bytes, l + 18), 1000u);
  EXPECT_EQ(le32(bytes, l + 22), 4000u);
  EXPECT_EQ(le16(bytes, l + 26), 10);
  EXPECT_EQ(le16(bytes, l + 28), 0);
  EXPECT_EQ(textAt(bytes, l + 30, 10), "puzzle.exe");

  const std::size_t c = centralAt;
  // In the central record, version made by and version needed are at 4 and 6, the method at 10 and
  // the CRC at 16. The name, extra and comment lengths are at 28, 30 and 32. Internal attributes
  // are at 36, external attributes at 38, the local header offset at 42, and the name at 46.
  EXPECT_EQ(le32(bytes, c), 0x02014B50u);
  EXPECT_EQ(le16(bytes, c + 4), 20);
  EXPECT_EQ(le16(bytes, c + 6), 20);
  EXPECT_EQ(le16(bytes, c + 10), 8);
  EXPECT_EQ(le32(bytes, c + 16), 0x12345678u);
  EXPECT_EQ(le16(bytes, c + 28), 10);
  EXPECT_EQ(le16(bytes, c + 30), 0);
  EXPECT_EQ(le16(bytes, c + 32), 0);
  EXPECT_EQ(le16(bytes, c + 36), 0);
  EXPECT_EQ(le32(bytes, c + 38), 0x20u);
  EXPECT_EQ(le32(bytes, c + 42), 7u);
  EXPECT_EQ(textAt(bytes, c + 46, 10), "puzzle.exe");
  EXPECT_EQ(h.LocalHeaderSize(), 40u);
  EXPECT_EQ(h.CentralHeaderSize(), 56u);
}

TEST(ZipRecords, StoredNameUsesSlashesAndCodePage437) {
  TZipHeaderInfo h;
  h.SetDirectory("a\\b");  // gets its trailing backslash
  h.SetFileName("c.txt");
  // SetDirectory appends the backslash. The stored name then turns backslashes into slashes, so
  // "a\b\" plus "c.txt" gives 9 bytes, written as a/b/c.txt.
  EXPECT_EQ(h.Directory(), "a\\b\\");
  EXPECT_EQ(h.FileNameLength, 9);
  Bytes bytes;
  auto stream = tx::testing::memoryStream(bytes);
  h.WriteLocalHeader(*stream);
  stream->close();
  EXPECT_EQ(textAt(bytes, 30, 9), "a/b/c.txt");

  // UTF-8 on our side, one CP437 byte each in the file; unknown -> "_".
  EXPECT_EQ(utf8ToCp437("Caf\xC3\xA9 \xC3\x84pfel"), "Caf\x82 \x8E" "pfel");
  // Each code point that has no CP437 byte becomes a single underscore, however many UTF-8 bytes
  // it took.
  EXPECT_EQ(utf8ToCp437("\xE2\x82\xAC-\xE6\x97\xA5"), "_-_");
  // The reverse direction turns each single CP437 byte into a UTF-8 sequence of two or three
  // bytes.
  EXPECT_EQ(cp437ToUtf8("\x82\xE1\xFE"), "\xC3\xA9\xC3\x9F\xE2\x96\xA0");
  EXPECT_EQ(throughCp437("plain-ASCII_name.txt"), "plain-ASCII_name.txt");
  TZipHeaderInfo accented;
  accented.SetFileName("r\xC3\xA9sum\xC3\xA9.txt");
  // FileNameLength counts CP437 bytes rather than UTF-8 bytes. The two accented letters take two
  // UTF-8 bytes each, so the length is 10, not 12.
  EXPECT_EQ(accented.FileNameLength, 10);
}

// Sizes and offsets of 4 GiB and more go to zip64 extra fields; the other
// central extra fields read are written back as they were, and a zip64
// end record with its locator carries counts and offsets past 32 bits.
TEST(ZipRecords, Zip64ValuesReadBack) {
  // All three values are past 32 bits and differ from one another, so a value read from the wrong
  // field would show.
  constexpr std::uint64_t kBig = 0x123456789ull, kBigger = 0x223456789ull, kFar = 0x323456789ull;
  const struct {
    const char* what;
    std::uint64_t uncompressed, compressed, offset;
    // localZip64 asks the local header to carry zip64 sizes. The third case asks for them even
    // though its sizes fit in 32 bits.
    bool localZip64;
  } cases[] = {
      {"sizes and offset", kBigger, kBig, kFar, true},
      {"offset only", 10, 8, kFar, false},
      {"reserved sizes that stayed small", 10, 8, 0, true},
  };
  for (const auto& c : cases) {
    Bytes bytes;
    auto stream = tx::testing::memoryStream(bytes);
    TZipHeaderInfo h = puzzleMember();
    h.SetLocalZip64(c.localZip64);
    h.UncompressedSize = c.uncompressed;
    h.CompressedSize = c.compressed;
    h.WriteLocalHeader(*stream);
    // This is set after the local header is written, replacing the offset recorded there, so the
    // central record carries the case's own offset.
    h.RelativeOffset = c.offset;
    const std::uint64_t centralAt = stream->position();
    h.WriteCentralHeader(*stream);
    stream->seek(0);
    TZipHeaderInfo l;
    ASSERT_TRUE(l.ReadLocalHeader(*stream)) << c.what;
    EXPECT_EQ(l.LocalZip64(), c.localZip64) << c.what;
    EXPECT_EQ(l.UncompressedSize, c.uncompressed) << c.what;
    stream->seek(static_cast<std::int64_t>(centralAt));
    TZipHeaderInfo r;
    ASSERT_TRUE(r.ReadCentralHeader(*stream)) << c.what;
    // The central record is expected to read back complete in every case, including the one where
    // only the offset needed 64 bits.
    EXPECT_TRUE(r.Zip64Complete()) << c.what;
    EXPECT_EQ(r.UncompressedSize, c.uncompressed) << c.what;
    EXPECT_EQ(r.CompressedSize, c.compressed) << c.what;
    EXPECT_EQ(r.RelativeOffset, c.offset) << c.what;
    // Each of these cases carries a zip64 field, and each is expected to raise the version needed
    // to at least kVersionZip64.
    EXPECT_GE(r.VersionNeeded, kVersionZip64) << c.what;
  }

  // A record read with a Unix-time field and a zip64 field holding the
  // offset: written back byte for byte while the offset stays, and with
  // the new offset in place when it moves.
  Bytes central;
  {
    auto stream = tx::testing::memoryStream(central);
    TZipHeaderInfo h = puzzleMember();
    h.RelativeOffset = kFar;
    h.WriteCentralHeader(*stream);
  }
  // Append a Unix-time field after the zip64 one the writer made.
  const Bytes timeField = {0x55, 0x54, 0x05, 0x00, 0x01, 0x11, 0x22, 0x33, 0x44};
  // The insert point is 46 fixed bytes plus 10 name bytes plus 12 bytes for the writer's zip64
  // field (4 of header and 8 of offset). Byte 30 is the low byte of the extra length, which
  // becomes 12 + 9 = 21.
  central.insert(central.begin() + 46 + 10 + 12, timeField.begin(), timeField.end());
  central[30] = static_cast<std::uint8_t>(12 + timeField.size());
  TZipHeaderInfo read;
  {
    auto stream = tx::testing::memoryStream(central);
    ASSERT_TRUE(read.ReadCentralHeader(*stream));
  }
  // The offset is still taken from the zip64 field even with an unknown field beside it.
  EXPECT_EQ(read.RelativeOffset, kFar);
  Bytes again;
  {
    auto stream = tx::testing::memoryStream(again);
    read.WriteCentralHeader(*stream);
  }
  // With the offset unchanged, the record comes back identical, unknown field and all.
  EXPECT_EQ(again, central);
  read.RelativeOffset = kFar + 1;
  Bytes moved;
  {
    auto stream = tx::testing::memoryStream(moved);
    read.WriteCentralHeader(*stream);
  }
  ASSERT_EQ(moved.size(), central.size());
  // Offset 46 + 10 + 4 is the first data byte of the zip64 field, the low byte of the new offset.
  // The time field after it must come through untouched.
  EXPECT_EQ(moved[46 + 10 + 4], (kFar + 1) & 0xFF);
  EXPECT_TRUE(std::equal(timeField.begin(), timeField.end(), moved.begin() + 46 + 10 + 12));

  // The end records.
  Bytes ends(7, 0);
  {
    auto stream = tx::testing::memoryStream(ends);
    stream->seek(7);
    TEndCentral written;
    written.TotalEntries = written.EntriesThisDisk = 70000;
    written.CentralDirOffset = kFar;
    written.CentralDirSize = 5;
    written.WriteEndRecord(*stream);
    stream->close();
  }
  // 70000 entries need more than 16 bits, so the writer emits a zip64 end record, then its
  // locator, then the classic 22-byte end record.
  EXPECT_EQ(ends.size(), 7 + kZip64EndRecordSize + kZip64LocatorSize + kEndRecordFixedSize);
  TEndCentral found;
  ASSERT_TRUE(found.FindEndRecord(*tx::testing::memoryStream(ends)));
  EXPECT_TRUE(found.HadZip64);
  EXPECT_EQ(found.TotalEntries, 70000u);
  EXPECT_EQ(found.CentralDirOffset, kFar);
  EXPECT_EQ(found.CentralDirSize, 5u);
  // A locator that points at no zip64 end record is damage, not a guess.
  ends[7] = 'X';
  // Byte 7 is the first byte of the zip64 end record's signature. The search still returns true,
  // but it flags the damage instead of returning values.
  TEndCentral damaged;
  ASSERT_TRUE(damaged.FindEndRecord(*tx::testing::memoryStream(ends)));
  EXPECT_TRUE(damaged.Zip64Damaged);
}

TEST(ZipRecords, CentralAndLocalHeadersReadBack) {
  Bytes bytes;
  auto stream = tx::testing::memoryStream(bytes);
  TZipHeaderInfo h = puzzleMember();
  h.SetDirectory("games\\x");
  h.SetFileComment(std::string("note"));
  h.WriteLocalHeader(*stream);
  const std::uint64_t centralAt = stream->position();
  h.WriteCentralHeader(*stream);
  stream->seek(static_cast<std::int64_t>(centralAt));

  TZipHeaderInfo c;
  ASSERT_TRUE(c.ReadCentralHeader(*stream));
  EXPECT_EQ(c.Directory(), "games\\x\\");
  EXPECT_EQ(c.FileName(), "puzzle.exe");
  EXPECT_EQ(c.CRC32, h.CRC32);
  EXPECT_EQ(c.CompressedSize, 1000u);
  EXPECT_EQ(c.FileCommentLength, 4);
  EXPECT_FALSE(c.FileComment().has_value());  // only its length is read
  // CentralRecordOffset is expected to be the position where the record began, which here is right
  // after the local header.
  EXPECT_EQ(c.CentralRecordOffset, centralAt);
  EXPECT_EQ(c.LocalExtraFieldLength, 0);
  EXPECT_EQ(stream->position(), stream->size());  // the comment was skipped

  // Not a central record: false, and the stream stays where it was.
  stream->seek(3);
  EXPECT_FALSE(c.ReadCentralHeader(*stream));
  EXPECT_EQ(stream->position(), 3u);

  stream->seek(0);
  TZipHeaderInfo l;
  ASSERT_TRUE(l.ReadLocalHeader(*stream));
  // The full stored name comes back with its slashes turned into backslashes. Version made by is
  // expected to stay 0 after reading a local header.
  EXPECT_EQ(l.StoredName(), "games\\x\\puzzle.exe");
  EXPECT_EQ(l.VersionMadeBy, 0);
  EXPECT_EQ(l.RelativeOffset, 0u);
  EXPECT_FALSE(l.ReadLocalHeader(*stream));  // the central record follows
}

TEST(ZipRecords, NamesReadBackAreWrittenAgainAsStored) {
  // Stored bytes, read and written again: each name must come back byte
  // for byte, also where a colon splits it into its two parts.
  for (const std::string stored : {"a:b.txt", "c:", "x/y:z/w.txt", "dir/", "r\x82sum\xE9.txt", "plain.txt"}) {
    SCOPED_TRACE(stored);
    TZipHeaderInfo written = puzzleMember();
    written.SetFileName(cp437ToUtf8(stored));
    Bytes bytes;
    auto stream = tx::testing::memoryStream(bytes);
    written.WriteCentralHeader(*stream);
    const std::size_t firstSize = stream->position();
    stream->seek(0);
    TZipHeaderInfo read;
    ASSERT_TRUE(read.ReadCentralHeader(*stream));
    // The length read back counts stored bytes, so "\x82" and "\xE9" count one byte each.
    EXPECT_EQ(read.FileNameLength, stored.size());
    stream->seek(static_cast<std::int64_t>(firstSize));
    // A second copy of the record is written right after the first. The two copies must be the
    // same size, and the name 46 bytes into the second copy must match the stored bytes exactly.
    read.WriteCentralHeader(*stream);
    stream->close();
    ASSERT_EQ(bytes.size(), 2 * firstSize);
    EXPECT_EQ(textAt(bytes, firstSize + 46, stored.size()), stored);
  }
}

TEST(ZipRecords, EmptyArchiveIsOneEndRecord) {
  Bytes bytes;
  auto stream = tx::testing::memoryStream(bytes);
  TEndCentral end;
  end.WriteEndRecord(*stream);
  stream->close();
  // The expected 22 bytes are the signature followed by zeros for the disk numbers, the entry
  // counts, the directory size and offset, and the comment length.
  const Bytes expected = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
}

TEST(ZipRecords, FindEndRecordOnEmptyShortAndCommentedFiles) {
  Bytes empty;
  TEndCentral end;
  // An empty file counts as an empty archive and returns true. 21 bytes are too few for a 22-byte
  // end record, and 5000 bytes of 'P' contain no signature, so both return false.
  EXPECT_TRUE(end.FindEndRecord(*tx::testing::memoryStream(empty)));
  Bytes short21(21, 'P');
  EXPECT_FALSE(end.FindEndRecord(*tx::testing::memoryStream(short21)));
  Bytes noRecord(5000, 'P');
  EXPECT_FALSE(end.FindEndRecord(*tx::testing::memoryStream(noRecord)));

  Bytes bytes(100, 0x11);
  {
    auto stream = tx::testing::memoryStream(bytes);
    stream->seek(100);
    TEndCentral written;
    written.TotalEntries = written.EntriesThisDisk = 3;
    written.CentralDirOffset = 42;
    written.CentralDirSize = 58;
    // This is the longest comment 16 bits allow, so the record starts 22 + 65535 bytes before the
    // end of the file, and the search has to reach back that far.
    written.SetZipComment(std::string(65535, 'c'));
    written.WriteEndRecord(*stream);
    stream->close();
  }
  auto stream = tx::testing::memoryStream(bytes);
  TEndCentral found;
  ASSERT_TRUE(found.FindEndRecord(*stream));
  EXPECT_EQ(found.TotalEntries, 3u);
  EXPECT_EQ(found.CentralDirOffset, 42u);
  EXPECT_EQ(found.CentralDirSize, 58u);
  EXPECT_EQ(found.ZipCommentLength, 65535);
  // The comment begins right after the 22 fixed bytes of a record written at position 100.
  EXPECT_EQ(found.ZipCommentOffset, 100 + 22);
  // FindEndRecord records only where the comment is. The comment's text is read from the stream
  // only when LoadZipComment is called.
  EXPECT_FALSE(found.ZipComment().has_value());
  found.LoadZipComment(*stream);
  ASSERT_TRUE(found.ZipComment().has_value());
  EXPECT_EQ(found.ZipComment()->size(), 65535u);
  EXPECT_EQ(found.EndRecordSize(), 22u + 65535);
}

TEST(ZipRecords, SanitizeDosDateTimeClampsEachBrokenField) {
  const struct {
    DosFields in, out;
  } cases[] = {
      {{2020, 6, 15, 10, 20, 30}, {2020, 6, 15, 10, 20, 30}},
      {{2020, 13, 15, 10, 20, 30}, {2020, 12, 15, 10, 20, 30}},
      {{2020, 6, 15, 10, 61, 30}, {2020, 6, 15, 10, 59, 30}},
      {{2020, 0, 0, 25, 20, 62}, {2020, 1, 1, 23, 20, 58}},
      {{2107, 6, 15, 10, 20, 30}, {2099, 6, 15, 10, 20, 30}},
  };
  for (const auto& c : cases) {
    // Each case breaks one or more fields. Month 13 becomes 12, minute 61 becomes 59, month and
    // day 0 become 1, hour 25 becomes 23, second 62 becomes 58 and year 2107 becomes 2099. Fields
    // that were valid are left unchanged.
    const DosFields got = splitDosDateTime(SanitizeDosDateTime(joinDosDateTime(c.in)));
    EXPECT_EQ(got.month, c.out.month);
    EXPECT_EQ(got.minute, c.out.minute);
    EXPECT_EQ(got.day, c.out.day);
    EXPECT_EQ(got.hour, c.out.hour);
    EXPECT_EQ(got.second, c.out.second);
    EXPECT_EQ(got.year, c.out.year);
  }
  // Read back from a central record: month 13 comes back as 12.
  Bytes bytes;
  auto stream = tx::testing::memoryStream(bytes);
  TZipHeaderInfo h = puzzleMember();
  h.LastModDateTime = joinDosDateTime({2021, 13, 2, 3, 4, 6});
  h.WriteCentralHeader(*stream);
  stream->seek(0);
  TZipHeaderInfo back;
  ASSERT_TRUE(back.ReadCentralHeader(*stream));
  // ReadCentralHeader applies the same clamping to the time it reads.
  EXPECT_EQ(splitDosDateTime(back.LastModDateTime).month, 12);
  // A date that still does not exist converts to the current time.
  const std::time_t now = std::time(nullptr);
  // April 31 passes the field clamping but is not a real date. Because now is taken before the
  // call, the converted time can only be equal or later.
  EXPECT_GE(dosDateTimeToTime(joinDosDateTime({2021, 4, 31, 0, 0, 0})), now);
  // Times outside the DOS range become its ends.
  EXPECT_EQ(splitDosDateTime(dosDateTimeFromTime(0)).year, 1980);
}

// Sets only the fields that the sort modes compare, plus the offset.
std::unique_ptr<TZipHeaderInfo> member(const std::string& dir, const std::string& name, std::uint32_t date,
                                       std::uint32_t csize, std::uint32_t usize, std::uint32_t offset) {
  auto h = std::make_unique<TZipHeaderInfo>();
  h->SetDirectory(dir);
  h->SetFileName(name);
  h->LastModDateTime = date;
  h->CompressedSize = csize;
  h->UncompressedSize = usize;
  h->RelativeOffset = offset;
  return h;
}

// Lists the members in the list's current order, each as StoredName gives it, directory prefix
// included.
std::vector<std::string> namesOf(const TSortedZip& list) {
  std::vector<std::string> names;
  for (const TZipHeaderInfo* h : list) names.push_back(h->StoredName());
  return names;
}

TEST(SortedZip, EverySortMode) {
  using V = std::vector<std::string>;
  const auto fill = [](TSortedZip& list) {
    list.Add(member("b\\", "Zeta.txt", 300, 50, 100, 30));   // rate 50
    list.Add(member("A\\", "alpha.txt", 100, 10, 100, 10));  // rate 10
    list.Add(member("c\\", "beta.txt", 200, 90, 100, 20));   // rate 90
  };
  // ByFileName puts Zeta last, so upper case does not sort first there. ByDate, ByCompressedSize
  // and ByRate run from largest to smallest.
  const struct {
    TZipSortMode mode;
    V order;
  } cases[] = {
      {TZipSortMode::ByName, {"A\\alpha.txt", "b\\Zeta.txt", "c\\beta.txt"}},
      {TZipSortMode::ByFileName, {"A\\alpha.txt", "c\\beta.txt", "b\\Zeta.txt"}},
      {TZipSortMode::ByDirectoryName, {"A\\alpha.txt", "b\\Zeta.txt", "c\\beta.txt"}},
      {TZipSortMode::ByDate, {"b\\Zeta.txt", "c\\beta.txt", "A\\alpha.txt"}},
      {TZipSortMode::ByCompressedSize, {"c\\beta.txt", "b\\Zeta.txt", "A\\alpha.txt"}},
      {TZipSortMode::ByUnCompressedSize, {"b\\Zeta.txt", "A\\alpha.txt", "c\\beta.txt"}},  // equal: arrival order
      {TZipSortMode::ByRate, {"c\\beta.txt", "b\\Zeta.txt", "A\\alpha.txt"}},
      {TZipSortMode::ByNone, {"A\\alpha.txt", "c\\beta.txt", "b\\Zeta.txt"}},
  };
  for (const auto& c : cases) {
    TSortedZip list(true, TDuplicates::dupAccept, c.mode);
    fill(list);
    EXPECT_EQ(namesOf(list), c.order) << static_cast<int>(c.mode);
  }
}

TEST(SortedZip, DuplicatePoliciesAndPut) {
  TSortedZip ignoring(true, TDuplicates::dupIgnore, TZipSortMode::ByName);
  // Add returns the new index. With dupIgnore, an equal key returns -1 and the list keeps only the
  // first entry.
  EXPECT_EQ(ignoring.Add(member("", "a.txt", 0, 0, 0, 0)), 0);
  auto twin = member("", "a.txt", 0, 0, 0, 1);
  EXPECT_EQ(ignoring.Add(twin.get()), -1);
  EXPECT_EQ(ignoring.Count(), 1);

  // Names that differ only in case are one key where the file system takes
  // them for one file; they sort together either way.
  const auto upper = member("", "A.TXT", 0, 0, 0, 0);
  const auto lower = member("", "a.txt", 0, 0, 0, 0);
  const auto next = member("", "B.txt", 0, 0, 0, 0);
  // Whether these compare equal follows kFileNamesIgnoreCase. Either way both come before "B.txt",
  // whereas a plain byte comparison would put "B.txt" ahead of "a.txt".
  EXPECT_EQ(CompareZipHeaders(TZipSortMode::ByName, *upper, *lower) == 0, tx::paths::kFileNamesIgnoreCase);
  EXPECT_LT(CompareZipHeaders(TZipSortMode::ByName, *lower, *next), 0);
  EXPECT_LT(CompareZipHeaders(TZipSortMode::ByName, *upper, *next), 0);

  TSortedZip failing(true, TDuplicates::dupError, TZipSortMode::ByName);
  failing.Add(member("", "a.txt", 0, 0, 0, 0));
  try {
    failing.Add(member("", "a.txt", 0, 0, 0, 0));
    FAIL() << "duplicate accepted";
  } catch (const EListError& e) {
    // The message text is checked word for word.
    EXPECT_STREQ(e.what(), "Duplicate Object index");
  }
  try {
    // Put is refused on a sorted list even before the index or the pointer is looked at.
    failing.Put(0, nullptr);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "Cannot <Put> an Object in a sorted list!");
  }

  // Accepted duplicates go before their equals.
  TSortedZip accepting(true, TDuplicates::dupAccept, TZipSortMode::ByName);
  accepting.Add(member("", "a.txt", 0, 0, 0, 1));
  accepting.Add(member("", "b.txt", 0, 0, 0, 2));
  EXPECT_EQ(accepting.Add(member("", "A.TXT", 0, 0, 0, 3)), 0);
  int index = -1;
  TZipHeaderInfo key;
  key.SetFileName("b.txt");
  EXPECT_TRUE(accepting.Find(key, index));
  // b.txt is found at index 2 because inserting A.TXT at index 0 moved it up by one.
  EXPECT_EQ(index, 2);
}

}  // namespace
}  // namespace tx::zip
