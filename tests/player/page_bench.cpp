// How long the player takes to read a puzzle page of a megabyte, printed
// beside the time to merely scan the same bytes once, measured in the same
// run. Two pages: many short lines, and one line holding every tag with
// values full of bare "&" (the shapes that once made the reader quadratic).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "puzzle/page.h"

namespace tx::player {
namespace {

using Clock = std::chrono::steady_clock;

std::string megabytePage(const std::string& separator) {
  std::string page, ampersands(200, '&');
  for (int tag = 0; page.size() < (1u << 20); ++tag)
    page += "<param name=\"p" + std::to_string(tag) + "\" value=\"" + ampersands + "\">" + separator;
  return page + "<param name=\"picture\" value=\"cat.jpg\">" + separator + "<param name=\"columns\" value=\"5\">" +
         separator + "<param name=\"rows\" value=\"4\">" + separator;
}

// The best of a few runs, in milliseconds.
template <typename F>
double bestOf(F work) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

TEST(PageBench, AMegabytePage) {
  for (const auto& [shape, separator] : {std::pair{"many lines", "\r\n"}, std::pair{"one line", ""}}) {
    const std::string page = megabytePage(separator);
    size_t sink = 0;
    const double scan = bestOf([&] { sink += std::count(page.begin(), page.end(), '<'); });
    PuzzleSettings settings;
    const double read = bestOf([&] { settings = settingsFromPage(page); });
    std::printf("page of %zu bytes, %s: read in %.2f ms; one scan of its bytes %.3f ms (ratio %.0f)\n", page.size(),
                shape, read, scan, read / scan);
    EXPECT_EQ(settings.picture, "cat.jpg");
    EXPECT_GT(sink, 0u);
  }
}

}  // namespace
}  // namespace tx::player
