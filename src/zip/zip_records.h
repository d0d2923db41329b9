#pragma once
// The records of a zip archive: one member (`TZipHeaderInfo`, which writes
// and reads the local and the central header) and the end of the central
// directory (`TEndCentral`). All values are little-endian; every offset is
// an absolute position in the file, counted from its first byte, so an
// archive behind a prefix (a self-extractor stub) needs no fix-up.
//
// Inside the model the stored name uses the backslash as its separator and
// is UTF-8; in the file the separator is "/" and the name is code page 437.
// The records copy by value: a copy owns its own texts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "zip/buffered_stream.h"

namespace tx::zip {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr std::uint32_t kZip64EndRecordSignature = 0x06064B50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074B50;
inline constexpr std::size_t kLocalHeaderFixedSize = 30;
inline constexpr std::size_t kCentralHeaderFixedSize = 46;
inline constexpr std::size_t kEndRecordFixedSize = 22;
inline constexpr std::size_t kZip64EndRecordSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;
// The zip64 extra field's tag, and the size of the one this writer puts
// in a local header: tag, length and both sizes.
inline constexpr std::uint16_t kZip64ExtraTag = 0x0001;
inline constexpr std::uint16_t kLocalZip64ExtraSize = 20;
// A 32-bit field holding this value says "see the zip64 record".
inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kZip64Marker16 = 0xFFFF;
// The version needed to extract an archive member with zip64 values.
inline constexpr std::uint16_t kVersionZip64 = 45;
inline constexpr std::size_t kMaxZipCommentLength = 65535;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

// General purpose flag bits.
inline constexpr std::uint16_t kFlagMaximumCompression = 0x0002;  // deflated at levels 8-9
inline constexpr std::uint16_t kFlagFastCompression = 0x0004;     // deflated at levels 1-2
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;      // sizes and CRC follow the data
// A data descriptor: signature, CRC-32, compressed and uncompressed size;
// 24 bytes when the sizes are zip64 ones. The signature may be missing.
inline constexpr std::size_t kDataDescriptorSize = 16;
inline constexpr std::size_t kZip64DataDescriptorSize = 24;

// Values of InternalAttributes.
inline constexpr std::uint16_t kAttributesBinary = 0;
inline constexpr std::uint16_t kAttributesText = 1;
inline constexpr std::uint16_t kAttributesUndecided = 2;  // the compressor decides by the first block

// Moves a spanned archive's reading to its next disk; true when it did.
using NextDiskCallback = std::function<bool(BufferedStream&)>;

// The stored name as it goes into the file: backslashes become slashes and
// the text is code page 437.
std::string encodeStoredName(const std::string& storedName);
// The reverse: slashes become backslashes, the text UTF-8.
std::string decodeStoredName(const std::string& fileBytes);

class TZipHeaderInfo {
 public:
  TZipHeaderInfo() { Clear(); }
  void Clear();

  std::uint16_t VersionMadeBy;
  std::uint16_t VersionNeeded;
  std::uint16_t GeneralPurposeFlags;
  std::uint16_t CompressionMethod;
  std::uint32_t LastModDateTime;
  std::uint32_t CRC32;
  std::uint64_t CompressedSize;
  std::uint64_t UncompressedSize;
  std::uint16_t FileNameLength;  // bytes of the encoded stored name
  std::uint16_t ExtraFieldLength;  // as read; the written length follows the extra fields kept
  std::uint16_t LocalExtraFieldLength;
  std::uint16_t FileCommentLength;
  std::uint16_t DiskNumberStart;
  std::uint16_t InternalAttributes;  // bit 0: text; 2 while undecided
  std::uint32_t ExternalAttributes;
  std::uint64_t RelativeOffset;
  std::uint64_t CentralRecordOffset;

  const std::string& FileName() const { return fileName_; }
  const std::string& Directory() const { return directory_; }
  // Directory followed by file name, with backslashes.
  std::string StoredName() const { return directory_ + fileName_; }
  void SetFileName(const std::string& name);
  // A non-empty directory gets a trailing backslash.
  void SetDirectory(const std::string& directory);

  const std::optional<std::string>& FileComment() const { return fileComment_; }
  void SetFileComment(std::optional<std::string> comment);

  bool HasComment() const { return FileCommentLength != 0; }
  bool HasDataDescriptor() const { return (GeneralPurposeFlags & kFlagDataDescriptor) != 0; }

  // A member that may grow to 4 GiB or more: its local header carries a
  // zip64 extra field with both sizes (and 0xFFFFFFFF in the 32-bit ones),
  // reserved before the data is written so the header can be rewritten in
  // place afterwards.
  void SetLocalZip64(bool value);
  bool LocalZip64() const { return localZip64_; }

  // The central extra fields as read are written back unchanged; only the
  // values in a zip64 field follow the record. When a value that did not
  // need zip64 comes to need it, the zip64 field is made anew in front.
  // False when a 32-bit size or offset of the record read said "zip64"
  // and no zip64 extra field held its value.
  bool Zip64Complete() const { return zip64Complete_; }

  // Sets RelativeOffset to the stream position, then writes the 30-byte
  // header, the name and (with LocalZip64) the zip64 extra field.
  void WriteLocalHeader(BufferedStream& stream);
  void WriteCentralHeader(BufferedStream& stream) const;
  // True when a record was read; otherwise the stream is back where it was.
  bool ReadCentralHeader(BufferedStream& stream, const NextDiskCallback& nextDisk = {});
  bool ReadLocalHeader(BufferedStream& stream);

  std::uint32_t LocalHeaderSize() const { return 30u + FileNameLength + LocalExtraFieldLength; }
  std::uint32_t CentralHeaderSize() const {
    return 46u + FileNameLength + ExtraFieldLength + FileCommentLength;
  }

 private:
  void readName(const std::string& fileBytes);
  void takeZip64Values(const std::string& extra, bool central);
  std::string nameBytes() const;

  std::string fileName_;
  std::string directory_;
  std::string readNameBytes_;  // the name as read, written back while the name is unchanged
  std::optional<std::string> fileComment_;
  std::string centralExtra_;
  std::size_t zip64FieldAt_ = std::string::npos;  // in centralExtra_
  // Which values the record read held in its zip64 field: bit 0 the
  // uncompressed size, bit 1 the compressed size, bit 2 the offset.
  std::uint8_t zip64Held_ = 0;
  bool localZip64_ = false;
  bool zip64Complete_ = true;
};

class TEndCentral {
 public:
  TEndCentral() { Clear(); }
  void Clear();

  std::uint32_t Signature;
  std::uint16_t ThisDisk;
  std::uint16_t CentralStartDisk;
  std::uint64_t EntriesThisDisk;
  std::uint64_t TotalEntries;
  std::uint64_t CentralDirSize;
  std::uint64_t CentralDirOffset;
  std::uint16_t ZipCommentLength;
  std::int64_t ZipCommentOffset;
  bool Modified;
  // Set by FindEndRecord: the archive has a zip64 end record (whose values
  // were taken), or a locator that points at no valid one.
  bool HadZip64 = false;
  bool Zip64Damaged = false;

  const std::optional<std::string>& ZipComment() const { return zipComment_; }
  // Stores a copy of the text and its length (at most 65535 bytes).
  void SetZipComment(std::optional<std::string> comment);
  // Reads the comment text from the file it was found in, when only its
  // length is known.
  void LoadZipComment(BufferedStream& stream);

  // Writes the zip64 end record and its locator first when a count, the
  // directory's size or its offset does not fit the classic record.
  void WriteEndRecord(BufferedStream& stream) const;
  // Looks for the record from the end of the stream, and for a zip64 end
  // record through the locator in front of it; an empty stream counts as
  // an archive without members.
  bool FindEndRecord(BufferedStream& stream);
  std::uint32_t EndRecordSize() const { return 22u + ZipCommentLength; }

 private:
  void readZip64EndRecord(BufferedStream& stream, std::uint64_t endRecordAt);

  std::optional<std::string> zipComment_;
};

}  // namespace tx::zip
