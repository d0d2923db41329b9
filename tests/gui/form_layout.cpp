// Prints where the forms put their controls, so that the window tests click
// what the forms say rather than copies of their layout:
//   form_layout main|options-web|options-full
// one line per control: name, left, top, width, height (client pixels).
#include <cstdio>
#include <string>

#include "support/app_fixture.h"

int main(int argc, char** argv) {
  const std::string which = argc > 1 ? argv[1] : "";
  tx::testing::AppFixture f;
  tx::forms::Form* form = &f.main();
  if (which == "options-web" || which == "options-full") {
    bool picturechanged = false;
    tx::options::Toptmenu::Opening opening;
    opening.windowsBuild = which == "options-full";
    f.options().prepare(opening, picturechanged);
    form = &f.options();
  } else if (which != "main") {
    std::fprintf(stderr, "usage: form_layout main|options-web|options-full\n");
    return 2;
  }
  for (const auto& c : form->controls()) {
    const tx::forms::Rect r = form->absoluteRect(c);
    std::printf("%s %d %d %d %d\n", c.name.c_str(), r.left, r.top, r.width, r.height);
  }
  return 0;
}
