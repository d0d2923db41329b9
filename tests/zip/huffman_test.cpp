// Code lengths for deflate blocks: whatever the frequencies, the lengths
// form a complete prefix code no longer than the limit, every symbol that
// occurs has a code, rarer symbols never get shorter codes, and where the
// limit does not bind the code is as cheap as an optimal Huffman code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "zip/huffman.h"

namespace tx::zip::deflate {
namespace {

using Freqs = std::vector<std::uint32_t>;

// The cost of an optimal code: the sum of the weights of all joined nodes
// (a symbol alone still takes one bit, as a code has two symbols at least).
std::uint64_t optimalCost(const Freqs& freq) {
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> q;
  for (const std::uint32_t f : freq) {
    if (f != 0) q.push(f);
  }
  if (q.size() == 1) return q.top();
  std::uint64_t cost = 0;
  while (q.size() > 1) {
    const std::uint64_t a = q.top();
    q.pop();
    const std::uint64_t b = q.top();
    q.pop();
    cost += a + b;
    q.push(a + b);
  }
  return cost;
}

// Frequencies whose optimal code is as deep as it can be: n - 1.
Freqs fibonacci(std::size_t n) {
  Freqs f{1, 1};
  while (f.size() < n) f.push_back(f[f.size() - 1] + f[f.size() - 2]);
  return f;
}

Freqs randomFreqs(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Freqs f(n);
  for (auto& x : f) x = gen() % 3 == 0 ? 0 : gen() % 5000;
  return f;
}

// What the limit does to a case: nothing, it cuts the optimal code (whose
// longest code would pass it), or either (random frequencies).
enum class Limit { free, cuts, either };

struct Case {
  std::string name;
  Freqs freq;
  int maxBits;
  Limit limit;
  std::vector<int> forced = {};  // unused symbols that must get a code
};

TEST(Huffman, LengthsFormACompleteLimitedCodeThatIsOptimalWhereTheLimitAllows) {
  Freqs one0(19), one1(19), one5(19), two(30), uniform(286, 7);
  one0[0] = 9, one1[1] = 9, one5[5] = 9, two[3] = 1, two[29] = 1000;
  const Case cases[] = {
      {"nothing", Freqs(19), 7, Limit::free, {0, 1}},
      {"symbol 0 alone", one0, 7, Limit::free, {1}},
      {"symbol 1 alone", one1, 7, Limit::free, {2}},
      {"symbol 5 alone", one5, 7, Limit::free, {0}},
      {"two symbols", two, 15, Limit::free},
      {"uniform 286", uniform, 15, Limit::free},
      {"fibonacci 30, limit 15", fibonacci(30), 15, Limit::cuts},
      {"fibonacci 19, limit 7", fibonacci(19), 7, Limit::cuts},
      {"fibonacci 14, limit 15", fibonacci(14), 15, Limit::free},
      {"random 286", randomFreqs(286, 1), 15, Limit::either},
      {"random 30", randomFreqs(30, 2), 15, Limit::either},
      {"random 19, limit 7", randomFreqs(19, 3), 7, Limit::either},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> lengths(c.freq.size() + 1, 0xEE);
    const int maxCode = buildCodeLengths(c.freq, c.maxBits, std::span(lengths).first(c.freq.size()));
    EXPECT_EQ(lengths.back(), 0xEE);  // nothing written past the span

    double kraft = 0;
    std::uint64_t cost = 0, total = 0, used = 0;
    int longest = 0, lastWithCode = -1;
    for (std::size_t s = 0; s < c.freq.size(); ++s) {
      const bool forced = std::find(c.forced.begin(), c.forced.end(), int(s)) != c.forced.end();
      EXPECT_LE(lengths[s], c.maxBits) << "symbol " << s;
      EXPECT_EQ(lengths[s] != 0, c.freq[s] != 0 || forced) << "symbol " << s;
      if (lengths[s] != 0) kraft += std::ldexp(1.0, -lengths[s]), lastWithCode = int(s);
      cost += std::uint64_t{c.freq[s]} * lengths[s];
      total += c.freq[s];
      used += c.freq[s] != 0;
      longest = std::max(longest, int(lengths[s]));
      for (std::size_t t = 0; t < c.freq.size(); ++t) {
        if (c.freq[s] != 0 && c.freq[s] < c.freq[t]) {
          EXPECT_GE(lengths[s], lengths[t]) << s << " rarer than " << t;
        }
      }
    }
    EXPECT_EQ(kraft, 1.0);
    EXPECT_EQ(maxCode, lastWithCode);
    const std::uint64_t optimal = optimalCost(c.freq);
    const bool cut = c.limit == Limit::cuts || (c.limit == Limit::either && longest == c.maxBits);
    if (!cut) {
      EXPECT_EQ(cost, optimal);  // nothing lost where the limit does not bind
    } else {
      // A cut code is dearer than the optimal one, and no dearer than a
      // flat code of as many bits as the symbols need.
      EXPECT_EQ(longest, c.maxBits);
      EXPECT_GT(cost, optimal);
      EXPECT_LE(cost, total * static_cast<unsigned>(std::ceil(std::log2(double(used)))));
    }
  }
}

}  // namespace
}  // namespace tx::zip::deflate
