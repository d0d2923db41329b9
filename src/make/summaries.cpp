#include "make/summaries.h"

namespace tx::make {

namespace {

constexpr const char* kBlankLine = "\r\n\r\n";

// The web summary's list: "puzzle.class, " then each further name and ", ".
std::string webCompanionList(const FileNames& publishToo) {
  std::string list = "puzzle.class, ";
  for (const auto& name : publishToo) list += name + ", ";
  return list;
}

// The Both summaries' list: "puzzle.class and Cat.jpg", or with more files
// "puzzle.class, puzzle.js and Cat.jpg".
std::string alongWith(const std::string& picture, const FileNames& publishToo) {
  std::string list = "puzzle.class";
  for (const auto& name : publishToo) list += ", " + name;
  return list + " and " + picture;
}

}  // namespace

std::string webPageSummary(const std::string& picture, const std::string& htmlfile, const FileNames& publishToo) {
  return "HTML page to display puzzle created.  To put the puzzle on "
         "your web site, copy " +
         webCompanionList(publishToo) + picture + ", and " + htmlfile +
         " to your web server.  Make sure capitalization matches." + kBlankLine +
         "You can also copy and paste the contents of " + htmlfile + " into any other html page.";
}

std::string windowsSummary(const std::string& exefile) {
  return "Puzzle has been created.  " + exefile +
         " is a stand-alone program file that can be copied or e-mailed to any "
         "computer running Windows 95, 98, NT, 2000, ME, or later.";
}

std::string bothSummary(const std::string& picture, const std::string& htmlfile, const std::string& exefile,
                        const FileNames& publishToo) {
  return std::string("A Windows puzzle program, and a puzzle web page have been created. ") + kBlankLine +
         "Copy or e-mail " + exefile + " to any other computer running Windows 95 or greater." + kBlankLine +
         "To put on a web page, copy " + htmlfile + " to your web server, along with " +
         alongWith(picture, publishToo) + ".  You can also paste the contents of " + htmlfile +
         " into any other web page.";
}

std::string windowsNotBuiltSummary() { return "The Windows puzzle was not created."; }

std::string bothWindowsNotBuiltSummary(const std::string& picture, const std::string& htmlfile,
                                       const FileNames& publishToo) {
  return std::string("A puzzle web page has been created.  The Windows puzzle was not created.") + kBlankLine +
         "To put on a web page, copy " + htmlfile + " to your web server, along with " +
         alongWith(picture, publishToo) + ".  You can also paste the contents of " + htmlfile +
         " into any other web page.";
}

}  // namespace tx::make
