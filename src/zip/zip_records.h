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
inline constexpr std::size_t kLocalHeaderFixedSize = 30;
inline constexpr std::size_t kCentralHeaderFixedSize = 46;
inline constexpr std::size_t kEndRecordFixedSize = 22;
inline constexpr std::size_t kMaxZipCommentLength = 65535;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

// General purpose flag bits.
inline constexpr std::uint16_t kFlagMaximumCompression = 0x0002;  // deflated at levels 8-9
inline constexpr std::uint16_t kFlagFastCompression = 0x0004;     // deflated at levels 1-2
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;      // sizes and CRC follow the data
// A data descriptor: signature, CRC-32, compressed and uncompressed size.
inline constexpr std::size_t kDataDescriptorSize = 16;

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
  std::uint32_t CompressedSize;
  std::uint32_t UncompressedSize;
  std::uint16_t FileNameLength;  // bytes of the encoded stored name
  std::uint16_t ExtraFieldLength;
  std::uint16_t LocalExtraFieldLength;
  std::uint16_t FileCommentLength;
  std::uint16_t DiskNumberStart;
  std::uint16_t InternalAttributes;  // bit 0: text; 2 while undecided
  std::uint32_t ExternalAttributes;
  std::uint32_t RelativeOffset;
  std::uint32_t CentralRecordOffset;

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

  // Sets RelativeOffset to the stream position, then writes the 30-byte
  // header and the name (no extra field bytes).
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

  std::string fileName_;
  std::string directory_;
  std::optional<std::string> fileComment_;
};

class TEndCentral {
 public:
  TEndCentral() { Clear(); }
  void Clear();

  std::uint32_t Signature;
  std::uint16_t ThisDisk;
  std::uint16_t CentralStartDisk;
  std::uint16_t EntriesThisDisk;
  std::uint16_t TotalEntries;
  std::uint32_t CentralDirSize;
  std::uint32_t CentralDirOffset;
  std::uint16_t ZipCommentLength;
  std::int32_t ZipCommentOffset;
  bool Modified;

  const std::optional<std::string>& ZipComment() const { return zipComment_; }
  // Stores a copy of the text and its length (at most 65535 bytes).
  void SetZipComment(std::optional<std::string> comment);
  // Reads the comment text from the file it was found in, when only its
  // length is known.
  void LoadZipComment(BufferedStream& stream);

  void WriteEndRecord(BufferedStream& stream) const;
  // Looks for the record from the end of the stream; an empty stream counts
  // as an archive without members.
  bool FindEndRecord(BufferedStream& stream);
  std::uint32_t EndRecordSize() const { return 22u + ZipCommentLength; }

 private:
  std::optional<std::string> zipComment_;
};

}  // namespace tx::zip
