#pragma once
// The closing summaries of Make Puzzle: which files to copy where.
#include <cstdint>
#include <string>
#include <vector>

namespace tx::make {

// `publishToo`: files to copy to the web server besides puzzle.class, the
// picture and the page (puzzle.js and the files the page names); with none,
// the texts are those the tool has always shown.
using FileNames = std::vector<std::string>;

std::string webPageSummary(const std::string& picture, const std::string& htmlfile, const FileNames& publishToo = {});
std::string windowsSummary(const std::string& exefile);
std::string bothSummary(const std::string& picture, const std::string& htmlfile, const std::string& exefile,
                        const FileNames& publishToo = {});
// After a container build that failed: nothing claims a puzzle program.
std::string windowsNotBuiltSummary();
std::string bothWindowsNotBuiltSummary(const std::string& picture, const std::string& htmlfile,
                                       const FileNames& publishToo = {});

// The paragraph about the one-file page for e-mail that ends every summary
// of a build that wrote it: its path and size, and that it is the file to
// e-mail; `scaled` adds that it carries a smaller copy of the picture.
std::string mailPageParagraph(const std::string& mailpagefile, std::uint64_t size, bool scaled);
// The paragraph instead of it for a picture that browsers cannot show.
std::string noMailPageForMetafileParagraph();
// "850 KB", "2.4 MB": a size as a person reads it (1 MB = 1,000,000 bytes,
// as mail services count).
std::string readableSize(std::uint64_t bytes);

}  // namespace tx::make
