#include "zip/huffman.h"

#include <algorithm>
#include <array>

#include "zip/deflate_tables.h"

namespace tx::zip::deflate {
namespace {

// Deflate sends Huffman codes from their last bit first: each code is
// stored reversed, through a table of the 256 reversed bytes.
constexpr auto kReversedBytes = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    for (unsigned i = 0, v = b; i < 8; ++i, v >>= 1) r = (r << 1) | (v & 1);
    t[b] = static_cast<std::uint8_t>(r);
  }
  return t;
}();

// The low `length` bits of `code` (length 1..16) in reverse order.
unsigned reverseBits(unsigned code, int length) {
  const unsigned reversed16 = unsigned{kReversedBytes[code & 0xFF]} << 8 | kReversedBytes[(code >> 8) & 0xFF];
  return reversed16 >> (16 - length);
}

constexpr int kMaxSymbols = kLCodes + 2;

// Sorts the first n keys (frequency above, symbol below). They were
// made in the order of their symbols, so a stable sort by frequency alone
// sorts them by the whole key: a counting pass over each of the
// frequency's two low bytes (only the lower one when no frequency reaches
// 256, as in the short blocks of photos), a few hundred steps where a
// comparison sort took thousands (a block's code is built several times a
// block). Frequencies of 2^16 and more are rare enough to be left to a
// comparison sort.
void sortLeaves(std::array<std::uint64_t, kMaxSymbols>& keys, int n) {
  std::uint64_t largest = 0;
  for (int k = 0; k < n; ++k) largest = std::max(largest, keys[k]);
  if ((largest >> 16) >= (1u << 16)) {
    std::sort(keys.begin(), keys.begin() + n);
    return;
  }
  std::array<std::uint64_t, kMaxSymbols> spare;
  const auto countingPass = [n](const std::uint64_t* from, std::uint64_t* to, unsigned shift) {
    std::array<unsigned, 257> start{};
    for (int k = 0; k < n; ++k) ++start[((from[k] >> shift) & 0xFF) + 1];
    for (unsigned b = 1; b <= 256; ++b) start[b] += start[b - 1];
    for (int k = 0; k < n; ++k) to[start[(from[k] >> shift) & 0xFF]++] = from[k];
  };
  countingPass(keys.data(), spare.data(), 16);
  if ((largest >> 24) != 0) {
    countingPass(spare.data(), keys.data(), 24);
  } else {
    std::copy(spare.begin(), spare.begin() + n, keys.begin());
  }
}

}  // namespace

// Code lengths by the two-queue method. The symbols that occur are sorted
// by frequency once; then the two rarest nodes are joined until one tree
// is left. The rarest nodes are always at the heads of two queues: the
// leaves not yet joined (sorted) and the joined nodes (made in order of
// their weights, so sorted too). No heap, so the few hundred symbols of a
// block cost a sort and a straight pass, not a mispredicted branch at each
// step of a sift.
//
//   leaves (by frequency):  a:1  b:1  c:2  d:5
//   joined:                 n0 = a+b = 2, n1 = c+n0 = 4, n2 = n1+d = 9 (root)
//   depths:                 n2 0, n1 1, n0 2  ->  a 3, b 3, c 2, d 1
//
// A code longer than maxBits is cut to it and the counts of each length
// are repaired; the lengths then go out by count, the longest to the
// rarest symbols.
int buildCodeLengths(std::span<const std::uint32_t> symbolFreq, int maxBits, std::span<std::uint8_t> lengths) {
  const int elems = static_cast<int>(symbolFreq.size());
  // Frequency above, symbol below: sorting the keys sorts the symbols.
  std::array<std::uint64_t, kMaxSymbols> leaf;
  int leaves = 0, maxCode = -1;
  for (int n = 0; n < elems; ++n) {
    lengths[n] = 0;
    if (symbolFreq[n] != 0) leaf[leaves++] = std::uint64_t{symbolFreq[n]} << 16 | static_cast<unsigned>(n), maxCode = n;
  }
  // A decoder needs a complete code, so there are always two symbols.
  while (leaves < 2) {
    const int node = maxCode < 2 ? ++maxCode : 0;
    leaf[leaves++] = std::uint64_t{1} << 16 | static_cast<unsigned>(node);
  }
  sortLeaves(leaf, leaves);

  // Joined node k: its weight, and the node each leaf or joined node hangs
  // from. Joined node leaves - 2 is the root.
  std::array<std::uint64_t, kMaxSymbols> weight;
  std::array<std::uint16_t, kMaxSymbols> leafParent, nodeParent;
  int nextLeaf = 0, nextNode = 0;
  const auto takeRarest = [&](int k) {
    if (nextLeaf < leaves && (nextNode == k || (leaf[nextLeaf] >> 16) <= weight[nextNode])) {
      leafParent[nextLeaf] = static_cast<std::uint16_t>(k);
      return leaf[nextLeaf++] >> 16;
    }
    nodeParent[nextNode] = static_cast<std::uint16_t>(k);
    return weight[nextNode++];
  };
  for (int k = 0; k < leaves - 1; ++k) {
    const std::uint64_t first = takeRarest(k);
    weight[k] = first + takeRarest(k);
  }

  // Depths from the root down (a parent is made after its children), then
  // the number of leaves at each length, the deepest cut to maxBits.
  std::array<std::uint16_t, kMaxSymbols> nodeDepth;
  nodeDepth[leaves - 2] = 0;
  for (int k = leaves - 3; k >= 0; --k) nodeDepth[k] = static_cast<std::uint16_t>(nodeDepth[nodeParent[k]] + 1);
  std::array<int, kMaxBits + 2> blCount{};
  for (int n = 0; n < leaves; ++n) ++blCount[std::min(nodeDepth[leafParent[n]] + 1, maxBits)];
  // Cutting leaves to maxBits leaves more code space used than there is,
  // by `excess` codes of maxBits. Each step moves a shorter leaf one level
  // down and hangs a cut leaf beside it as its brother, which frees one.
  long excess = -(1L << maxBits);
  for (int bits = 1; bits <= maxBits; ++bits) excess += long{blCount[bits]} << (maxBits - bits);
  for (; excess > 0; --excess) {
    int bits = maxBits - 1;
    while (blCount[bits] == 0) --bits;
    --blCount[bits];
    blCount[bits + 1] += 2;
    --blCount[maxBits];
  }
  // The longest codes to the rarest symbols.
  int n = 0;
  for (int bits = maxBits; bits != 0; --bits) {
    for (int count = blCount[bits]; count != 0; --count) lengths[leaf[n++] & 0xFFFF] = static_cast<std::uint8_t>(bits);
  }
  return maxCode;
}

void assignCodes(std::span<const std::uint8_t> lengths, int maxCode, std::span<HuffmanCode> codes) {
  std::array<unsigned, kMaxBits + 1> count{};
  for (int n = 0; n <= maxCode; ++n) ++count[lengths[n]];
  count[0] = 0;
  std::array<unsigned, kMaxBits + 2> next{};
  unsigned code = 0;
  for (int bits = 1; bits <= kMaxBits; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int n = 0; n <= maxCode; ++n) {
    const int len = lengths[n];
    codes[n].length = static_cast<std::uint8_t>(len);
    codes[n].code = len == 0 ? 0 : static_cast<std::uint16_t>(reverseBits(next[len]++, len));
  }
}

}  // namespace tx::zip::deflate
