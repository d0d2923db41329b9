#pragma once
// Huffman codes for deflate blocks: optimal code lengths for a set of
// symbol frequencies, limited to a maximum length, and the canonical codes
// for a set of lengths (bit-reversed, since deflate sends codes from their
// most significant bit into a stream that is filled from bit 0).
#include <cstdint>
#include <span>

namespace tx::zip::deflate {

struct HuffmanCode {
  std::uint16_t code = 0;  // bit-reversed, ready to be sent
  std::uint8_t length = 0;
};

// Computes code lengths for `freq` (one entry per symbol) into `lengths`,
// none longer than `maxBits`, and returns the largest symbol with a code.
// At least two symbols always get a code (a decoder needs a complete code
// even when only one symbol occurs), so unused symbols 0 or 1 may get one.
// The code lengths always form a complete prefix code.
int buildCodeLengths(std::span<const std::uint32_t> freq, int maxBits, std::span<std::uint8_t> lengths);

// Assigns canonical codes to the lengths of symbols 0..maxCode.
void assignCodes(std::span<const std::uint8_t> lengths, int maxCode, std::span<HuffmanCode> codes);

}  // namespace tx::zip::deflate
