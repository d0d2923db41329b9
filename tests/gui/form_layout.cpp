// Prints where the forms put their controls, so that the window tests click
// what the forms say rather than copies of their layout:
//   form_layout main|options-web|options-full
// one line per control: name, left, top, width, height (client pixels).
//
//   form_layout captions main FOLDER
// draws the caption of each one-line label on the form (not on a panel) whole, as the FLTK
// face draws it (its font, from the label's left edge, on the form's
// colour), into FOLDER/NAME.ppm, a picture as high as the label and 40
// pixels wider: what a window test compares the label on the screen with.
// Needs a display.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdio>
#include <string>

#include "support/app_fixture.h"
#include "views/fltk/fonts.h"

namespace {

constexpr int kRoomBeyond = 40;

bool writePpm(const std::string& path, const unsigned char* rgb, int width, int height) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  const bool written = std::fwrite(rgb, 1, bytes, out) == bytes;
  return std::fclose(out) == 0 && written;
}

int drawCaptions(const tx::forms::Form& form, tx::forms::Rgb colour, const std::string& folder) {
  Fl_Window probe(10, 10);  // offscreen drawing needs an open display and a window
  probe.show();
  while (!probe.shown()) Fl::wait(0.01);
  probe.make_current();
  for (const auto& c : form.controls()) {
    // Labels on a panel stand on the panel's colour: left out.
    if (c.kind != tx::forms::ControlKind::Label || c.wordWrap || c.caption.empty() || !c.parent.empty()) continue;
    std::string text;  // "&&" shows as one "&"
    for (std::size_t i = 0; i < c.caption.size(); ++i) {
      text += c.caption[i];
      if (c.caption[i] == '&' && i + 1 < c.caption.size() && c.caption[i + 1] == '&') ++i;
    }
    const int width = c.rect.width + kRoomBeyond, height = c.rect.height;
    Fl_Offscreen canvas = fl_create_offscreen(width, height);
    fl_begin_offscreen(canvas);
    fl_color(fl_rgb_color(colour.r, colour.g, colour.b));
    fl_rectf(0, 0, width, height);
    const auto font = tx::view::fontFor(c.font);
    fl_font(font.face, font.size);
    fl_color(FL_FOREGROUND_COLOR);
    fl_draw(text.c_str(), 0, 0, width, height, FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    unsigned char* rgb = fl_read_image(nullptr, 0, 0, width, height);
    fl_end_offscreen();
    fl_delete_offscreen(canvas);
    const bool written = rgb && writePpm(folder + "/" + c.name + ".ppm", rgb, width, height);
    delete[] rgb;
    if (!written) {
      std::fprintf(stderr, "form_layout: cannot write %s/%s.ppm\n", folder.c_str(), c.name.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool captions = argc > 1 && std::string(argv[1]) == "captions";
  if (captions) {
    ++argv;
    --argc;
  }
  const std::string which = argc > 1 ? argv[1] : "";
  tx::testing::AppFixture f;
  tx::forms::Form* form = &f.main();
  if (which == "options-web" || which == "options-full") {
    bool picturechanged = false;
    tx::options::Toptmenu::Opening opening;
    opening.windowsBuild = which == "options-full";
    f.options().prepare(opening, picturechanged);
    form = &f.options();
  } else if (which != "main" || (captions && argc < 3)) {
    std::fprintf(stderr, "usage: form_layout main|options-web|options-full\n"
                         "       form_layout captions main|options-web|options-full FOLDER\n");
    return 2;
  }
  if (captions) return drawCaptions(*form, f.app->rootdlg.color, argv[2]);
  for (const auto& c : form->controls()) {
    const tx::forms::Rect r = form->absoluteRect(c);
    std::printf("%s %d %d %d %d\n", c.name.c_str(), r.left, r.top, r.width, r.height);
  }
  return 0;
}
