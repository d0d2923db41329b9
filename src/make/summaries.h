#pragma once
// The closing summaries of Make Puzzle: which files to copy where.
#include <cstdint>
#include <string>
#include <vector>

#include "package/companions.h"

namespace tx::make {

// `publishToo`: files to copy to the web server besides puzzle.class, the
// picture and the page (puzzle.js and the files the page names); with none,
// the texts are those the tool has always shown.
using FileNames = std::vector<std::string>;

// `picture`: the picture as published, the copy beside the page.
std::string webPageSummary(const std::string& picture, const std::string& htmlfile, const FileNames& publishToo = {});
// `system`: the system the puzzle program runs on, named in the text.
// `mailPage`: the build also wrote the one-file page, which is the file to
// e-mail; mail services refuse programs, so the program is to be copied.
std::string windowsSummary(const std::string& exefile, package::PuzzleSystem system = package::PuzzleSystem::Windows,
                           bool mailPage = false);
std::string bothSummary(const std::string& picture, const std::string& htmlfile, const std::string& exefile,
                        const FileNames& publishToo = {},
                        package::PuzzleSystem system = package::PuzzleSystem::Windows, bool mailPage = false);
// After a container build that failed: nothing claims a puzzle program.
std::string windowsNotBuiltSummary();
std::string bothWindowsNotBuiltSummary(const std::string& picture, const std::string& htmlfile,
                                       const FileNames& publishToo = {});

// The paragraph about the one-file page for e-mail that ends every summary
// of a build that wrote it: its path and size, and that it is the file to
// e-mail; `scaled` adds that it carries a smaller copy of the picture.
// Without `wholePuzzle` (the puzzle program was not made: a file was missing
// or too large) it claims no more than it is.
std::string mailPageParagraph(const std::string& mailpagefile, std::uint64_t size, bool scaled,
                              bool wholePuzzle = true);
// The paragraph instead of it for a picture that browsers cannot show.
std::string noMailPageForMetafileParagraph();
// "850 KB", "2.4 MB": a size as a person reads it (1 MB = 1,000,000 bytes,
// as mail services count).
std::string readableSize(std::uint64_t bytes);

}  // namespace tx::make
