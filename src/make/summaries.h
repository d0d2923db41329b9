#pragma once
// The closing summaries of Make Puzzle: which files to copy where.
#include <string>
#include <vector>

#include "package/companions.h"

namespace tx::make {

// `publishToo`: files to copy to the web server besides puzzle.class, the
// picture and the page (puzzle.js and the files the page names); with none,
// the texts are those the tool has always shown.
using FileNames = std::vector<std::string>;

std::string webPageSummary(const std::string& picture, const std::string& htmlfile, const FileNames& publishToo = {});
// `system`: the system the puzzle program runs on, named in the text.
std::string windowsSummary(const std::string& exefile, package::PuzzleSystem system = package::PuzzleSystem::Windows);
std::string bothSummary(const std::string& picture, const std::string& htmlfile, const std::string& exefile,
                        const FileNames& publishToo = {},
                        package::PuzzleSystem system = package::PuzzleSystem::Windows);
// After a container build that failed: nothing claims a puzzle program.
std::string windowsNotBuiltSummary();
std::string bothWindowsNotBuiltSummary(const std::string& picture, const std::string& htmlfile,
                                       const FileNames& publishToo = {});

}  // namespace tx::make
