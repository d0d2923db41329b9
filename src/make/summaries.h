#pragma once
// The closing summaries of Make Puzzle: which files to copy where.
#include <string>

namespace tx::make {

std::string webPageSummary(const std::string& picture, const std::string& htmlfile);
std::string windowsSummary(const std::string& exefile);
std::string bothSummary(const std::string& picture, const std::string& htmlfile, const std::string& exefile);
// After a container build that failed: nothing claims a puzzle program.
std::string windowsNotBuiltSummary();
std::string bothWindowsNotBuiltSummary(const std::string& picture, const std::string& htmlfile);

}  // namespace tx::make
