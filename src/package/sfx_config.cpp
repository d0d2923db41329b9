/*
 * Packs a TSFXConfig into the byte block the stub reads. A table pairs each flag bit with a test
 * of the properties, byteLength checks each one-byte length field, and BuildConfigBlock lays out
 * the signature, flags, lengths, strings and total length. The properties must be set before
 * BuildConfigBlock runs, and ConfigBlock and Header return only the last block built.
 */
#include "package/sfx_config.h"

#include "formats/little_endian.h"
#include "formats/sfx_block.h"

namespace tx::package {

namespace {

// One bit of the flags byte and the test that decides whether it is set.
struct FlagBit {
  std::uint8_t mask;
  bool (*isSet)(const TSFXConfig&);
};

// Bits 5 and 7 are never set; bit 2 is the inverse of its property.
namespace bits = formats::sfx;
constexpr FlagBit kFlagBits[] = {
    {bits::kUserCanDisableCmdLine, [](const TSFXConfig& c) { return c.UserCanDisableCmdLine; }},
    {bits::kUserCanChooseFiles, [](const TSFXConfig& c) { return c.UserCanChooseFiles; }},
    {bits::kUserCannotChangeOverwrite, [](const TSFXConfig& c) { return !c.UserCanChangeOverwrite; }},
    {bits::kOverwriteAlways, [](const TSFXConfig& c) { return c.OverwriteMode == TsfxOverwriteMode::omAlways; }},
    {bits::kOverwriteNever, [](const TSFXConfig& c) { return c.OverwriteMode == TsfxOverwriteMode::omNever; }},
    {bits::kAutoExtract, [](const TSFXConfig& c) { return c.AutoExtract; }},
};

// Throws ERangeError naming the string when it exceeds its one-byte length field, so no string is
// silently cut.
std::uint8_t byteLength(const std::string& text, const char* name) {
  if (text.size() > formats::sfx::kMaxShortString) throw ERangeError(std::string(name) + " is longer than 255 bytes");
  return static_cast<std::uint8_t>(text.size());
}

}  // namespace

// With makesfx's settings (overwrite change disallowed, omAlways, AutoExtract) the bits set are
// kUserCannotChangeOverwrite, kOverwriteAlways and kAutoExtract.
std::uint8_t TSFXConfig::flags() const {
  std::uint8_t bits = 0;
  for (const auto& bit : kFlagBits)
    if (bit.isSet(*this)) bits |= bit.mask;
  return bits;
}

void TSFXConfig::BuildConfigBlock() {
  const std::uint8_t a = byteLength(Caption, "Caption");
  const std::uint8_t b = byteLength(DefaultPath, "DefaultPath");
  const std::uint8_t c = byteLength(CmdLine, "CmdLine");
  if (InfoText.size() > formats::sfx::kMaxInfoText) throw ERangeError("InfoText is longer than 65535 bytes");
  const auto d = static_cast<std::uint16_t>(InfoText.size());
  const std::uint8_t e = byteLength(InfoTitle, "InfoTitle");
  // Every check runs before header_ or block_ is touched, so a throw leaves the previous block in
  // place.
  const std::size_t length = formats::sfx::kMinBlockSize + a + b + c + d + e;
  if (length > formats::sfx::kMaxBlockSize) throw ERangeError("the configuration block is longer than 65535 bytes");

  std::vector<std::uint8_t> header;
  header.reserve(formats::sfx::kHeaderSize);
  for (const char letter : formats::sfx::kSignature) header.push_back(static_cast<std::uint8_t>(letter));
  header.push_back(flags());
  header.push_back(a);
  header.push_back(b);
  header.push_back(c);
  formats::appendLE16(header, d);
  header.push_back(e);
  // The header is copied, not moved, because it is also kept alone for Header().
  std::vector<std::uint8_t> block(header);
  block.reserve(length);
  for (const std::string* text : {&Caption, &DefaultPath, &CmdLine, &InfoText, &InfoTitle})
    block.insert(block.end(), text->begin(), text->end());
  // The cast cannot truncate once length has passed the kMaxBlockSize check.
  formats::appendLE16(block, static_cast<std::uint16_t>(length));
  header_ = std::move(header);
  block_ = std::move(block);
}

}  // namespace tx::package
