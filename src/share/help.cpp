#include "share/help.h"

#include <string_view>
#include <vector>

#include "formats/app_info.h"

namespace tx::share {

namespace {

constexpr std::string_view kParagraphBreak = "\r\n\r\n";

// Each paragraph is a run of pieces joined with nothing between them; the
// spaces at their ends are part of the text.
const std::vector<std::vector<std::string_view>> kHelpParagraphs = {
    {"Tessellix - Help"},
    {"You can make a puzzle as easily as clicking the \"Browse\" button ",
     "next to the \"Picture File\" field, and selecting any standard ",
     ".JPG, .PNG, .BMP or .GIF image (icons and metafiles work too).  Then click the \"Make Puzzle\" button, "
     "and the puzzle is done.",
     " For best results, the picture you select ",
     "should be at least 200 pixels wide, and 150 tall.  Larger pictures are fine: ",
     "the puzzle zooms to fit the screen, up to 65535 pixels a side."},
    {"You can choose the number of pieces ",
     "by entering any number of columns from 1 to 50, and any number of ",
     "rows from 1 to 40."},
    {"You can select the folder where the puzzle ",
     "will be created.  The program or Web page will have the same ",
     "first name as the selected picture, but you can change that later.",
     "  If you change the location for a web page, you must copy the picture ",
     "file to the same folder before the puzzle page will run."},
    {"For a web page puzzle, you can enter an URL (web address) ",
     "that will be displayed when the puzzle is reassembled.  ",
     "For a Windows puzzle, you can add a closing picture.",
     "  This can be a company logo, a text picture, anything you want.  ",
     "If you are building a Windows puzzle, you can also select an opening picture that will be displayed before ",
     "the puzzle starts, a sound that will play with the puzzle, and a caption for the puzzle title bar."},
    {"An HTML file (web page) is created automatically for web page puzzles.  You can ",
     "use the page as is, or you can cut and paste with other HTML pages.",
     "  It plays in today's browsers, phones included: pieces join into groups, and you can zoom and pan.",
     "  To post on the web, upload the HTML page, puzzle.js, puzzle.class, and the ",
     "picture file to your server.  A Windows puzzle is a 64-bit program for Windows 7 or later; ",
     "under \"Puzzle program for\" in the options it can be a Linux program instead."},
    {"Each puzzle also comes as one page for e-mail (Cat.puzzle.html), which holds the whole puzzle and plays ",
     "in any browser, on a computer or a phone.  \"Send To A Friend\" attaches it where your e-mail program ",
     "allows it.  Mail services refuse programs: hand a puzzle program over on a USB stick or through a shared ",
     "folder."},
    {formats::kApplicationTitle, " home page: ", formats::kHomePage},
};

}  // namespace

std::string builtInHelpText() {
  std::string text;
  for (const auto& paragraph : kHelpParagraphs) {
    if (!text.empty()) text += kParagraphBreak;
    for (const auto piece : paragraph) text += piece;
  }
  return text;
}

void showhelp(platform::Platform& platform) {
  // A page in the current directory comes first, as it always has; then
  // the page that ships beside the program, so that Help does not depend
  // on the folder the program was started from. It is handed over by its
  // full path so that a handler already running in another directory finds
  // the same file.
  const std::string besideProgram = platform.files.programFolder() + kHelpPageName;
  for (const std::string& page : {std::string(kHelpPageName), besideProgram}) {
    if (!platform.files.fileExists(page)) continue;
    // The platform layer gives the full path in UTF-8 on every system (the
    // C++ library's own paths would pass through the ANSI code page on
    // Windows). Whether a browser opened is not reported.
    platform.shell.openDocument(platform.files.resolveLinks(page));
    return;
  }
  platform.ui.messageBox(builtInHelpText(), formats::kApplicationTitle, platform::Buttons::Ok, platform::Icon::Plain);
}

}  // namespace tx::share
