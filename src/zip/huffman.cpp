#include "zip/huffman.h"

#include <algorithm>
#include <array>
#include <vector>

#include "zip/deflate_tables.h"

namespace tx::zip::deflate {
namespace {

constexpr int kMaxSymbols = kLCodes + 2;
constexpr int kHeapSize = 2 * kMaxSymbols + 1;

unsigned reverseBits(unsigned code, int length) {
  unsigned r = 0;
  for (int i = 0; i < length; ++i, code >>= 1) r = (r << 1) | (code & 1);
  return r;
}

// The tree under construction: leaves are the symbols, internal nodes are
// numbered after them. `heap` holds a binary min-heap in [1, heapLength]
// and, from heapMax up, the nodes in the order they left the heap (so the
// root first and the rarest leaves last).
struct TreeBuilder {
  std::array<std::uint32_t, kHeapSize> freq{};
  std::array<std::uint16_t, kHeapSize> parent{};
  std::array<std::uint16_t, kHeapSize> length{};
  std::array<std::uint8_t, kHeapSize> depth{};
  std::array<int, kHeapSize> heap{};
  int heapLength = 0;
  int heapMax = kHeapSize;

  // Orders by frequency, then by subtree depth, which keeps trees flat.
  bool smaller(int n, int m) const { return freq[n] < freq[m] || (freq[n] == freq[m] && depth[n] <= depth[m]); }

  void siftDown(int k) {
    const int v = heap[k];
    for (int j = k << 1; j <= heapLength; j <<= 1) {
      if (j < heapLength && smaller(heap[j + 1], heap[j])) ++j;
      if (smaller(v, heap[j])) break;
      heap[k] = heap[j];
      k = j;
    }
    heap[k] = v;
  }

  int popSmallest() {
    const int top = heap[1];
    heap[1] = heap[heapLength--];
    siftDown(1);
    return top;
  }
};

}  // namespace

int buildCodeLengths(std::span<const std::uint32_t> symbolFreq, int maxBits, std::span<std::uint8_t> lengths) {
  const int elems = static_cast<int>(symbolFreq.size());
  TreeBuilder t;
  int maxCode = -1;
  for (int n = 0; n < elems; ++n) {
    t.freq[n] = symbolFreq[n];
    if (symbolFreq[n] != 0) t.heap[++t.heapLength] = maxCode = n;
  }
  while (t.heapLength < 2) {
    const int node = maxCode < 2 ? ++maxCode : 0;
    t.heap[++t.heapLength] = node;
    t.freq[node] = 1;
  }
  for (int n = t.heapLength / 2; n >= 1; --n) t.siftDown(n);

  // Join the two rarest nodes until one tree is left.
  int node = elems;
  do {
    const int n = t.popSmallest();
    const int m = t.heap[1];
    t.heap[--t.heapMax] = n;
    t.heap[--t.heapMax] = m;
    t.freq[node] = t.freq[n] + t.freq[m];
    t.depth[node] = static_cast<std::uint8_t>(std::max(t.depth[n], t.depth[m]) + 1);
    t.parent[n] = t.parent[m] = static_cast<std::uint16_t>(node);
    t.heap[1] = node++;
    t.siftDown(1);
  } while (t.heapLength >= 2);
  t.heap[--t.heapMax] = t.heap[1];

  // Depths from the root down; nodes deeper than maxBits are cut to it.
  std::array<int, kMaxBits + 2> blCount{};
  int overflow = 0;
  t.length[t.heap[t.heapMax]] = 0;
  for (int h = t.heapMax + 1; h < kHeapSize; ++h) {
    const int n = t.heap[h];
    int bits = t.length[t.parent[n]] + 1;
    if (bits > maxBits) bits = maxBits, ++overflow;
    t.length[n] = static_cast<std::uint16_t>(bits);
    if (n <= maxCode) ++blCount[bits];
  }
  if (overflow > 0) {
    // Repair the length counts: each step moves a leaf one level down and
    // pairs it with an overflowing leaf as its brother.
    do {
      int bits = maxBits - 1;
      while (blCount[bits] == 0) --bits;
      --blCount[bits];
      blCount[bits + 1] += 2;
      --blCount[maxBits];
      overflow -= 2;
    } while (overflow > 0);
    // Hand the lengths out again, the longest to the rarest leaves.
    int h = kHeapSize;
    for (int bits = maxBits; bits != 0; --bits) {
      for (int n = blCount[bits]; n != 0;) {
        const int m = t.heap[--h];
        if (m > maxCode) continue;
        t.length[m] = static_cast<std::uint16_t>(bits);
        --n;
      }
    }
  }
  // Symbols that never entered the tree keep length 0.
  for (int n = 0; n < elems; ++n) lengths[n] = static_cast<std::uint8_t>(t.length[n]);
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
