#include "package/sfx_config.h"

namespace tx::package {

namespace {

struct FlagBit {
  std::uint8_t mask;
  bool (*isSet)(const TSFXConfig&);
};

// Bits 5 and 7 are never set; bit 2 is the inverse of its property.
constexpr FlagBit kFlagBits[] = {
    {0x01, [](const TSFXConfig& c) { return c.UserCanDisableCmdLine; }},
    {0x02, [](const TSFXConfig& c) { return c.UserCanChooseFiles; }},
    {0x04, [](const TSFXConfig& c) { return !c.UserCanChangeOverwrite; }},
    {0x08, [](const TSFXConfig& c) { return c.OverwriteMode == TsfxOverwriteMode::omAlways; }},
    {0x10, [](const TSFXConfig& c) { return c.OverwriteMode == TsfxOverwriteMode::omNever; }},
    {0x40, [](const TSFXConfig& c) { return c.AutoExtract; }},
};

std::uint8_t byteLength(const std::string& text, const char* name) {
  if (text.size() > 0xFF) throw ERangeError(std::string(name) + " is longer than 255 bytes");
  return static_cast<std::uint8_t>(text.size());
}

}  // namespace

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
  if (InfoText.size() > 0xFFFF) throw ERangeError("InfoText is longer than 65535 bytes");
  const auto d = static_cast<std::uint16_t>(InfoText.size());
  const std::uint8_t e = byteLength(InfoTitle, "InfoTitle");
  const std::size_t length = 12u + a + b + c + d + e;
  if (length > 0xFFFF) throw ERangeError("the configuration block is longer than 65535 bytes");

  std::vector<std::uint8_t> header{'M', 'P', 'U', flags(), a, b, c, static_cast<std::uint8_t>(d & 0xFF),
                                   static_cast<std::uint8_t>(d >> 8), e};
  std::vector<std::uint8_t> block(header);
  block.reserve(length);
  for (const std::string* text : {&Caption, &DefaultPath, &CmdLine, &InfoText, &InfoTitle})
    block.insert(block.end(), text->begin(), text->end());
  block.push_back(static_cast<std::uint8_t>(length & 0xFF));
  block.push_back(static_cast<std::uint8_t>(length >> 8));
  header_ = std::move(header);
  block_ = std::move(block);
}

}  // namespace tx::package
