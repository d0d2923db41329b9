/*
 * Paints the overlays onto an RGB canvas with fill, drawImage and drawText, each clipped to the
 * part being redrawn. The preview button and the help box share drawPanel's framed look. The
 * status line takes its letter size from the window width through statusDot, which both
 * statusLineHeight and drawStatusLine call, so the strip's height and its letters agree.
 */
#include "render/overlays.h"

#include <algorithm>
#include <string>
#include <vector>

#include "model/keys.h"
#include "render/scene.h"

namespace tx::player {

namespace {

constexpr int kButtonPadding = 4;
constexpr int kLabelDot = 2;
constexpr int kHelpPadding = 12;
constexpr int kStatusPadding = 4;
// Below this width the status line uses letters of one-pixel dots.
constexpr int kNarrowWindow = 480;
constexpr Rgb8 kFrameLight{235, 235, 235};
constexpr Rgb8 kFrameDark{20, 20, 20};
constexpr Rgb8 kPanel{24, 27, 32};
constexpr Rgb8 kText{240, 240, 240};

// A box with a one-pixel light frame around a dark inside.
void drawPanel(Image& canvas, Rect at, Rect area) {
  fill(canvas, intersection(area, at), kFrameLight);
  // The inside starts one pixel in on every side, leaving a one-pixel light frame.
  fill(canvas, intersection(area, Rect{at.x + 1, at.y + 1, at.w - 2, at.h - 2}), kPanel);
}

std::vector<std::string> helpLines() {
  std::vector<std::string> lines = {"Keys"};
  for (const KeyBinding& binding : kKeyBindings) lines.emplace_back(binding.help);
  for (std::string_view line : kOtherHelp) lines.emplace_back(line);
  return lines;
}

// A window 480 pixels or wider gets 2-pixel dots, a narrower one 1-pixel dots.
int statusDot(int windowWidth) { return windowWidth >= kNarrowWindow ? 2 : 1; }

}  // namespace

Size previewButtonSize() {
  // Each glyph cell has two blank dot rows under its letters, which the height leaves out: with
  // 2-pixel dots, 84 + 8 = 92 wide and 18 + 8 - 4 = 22 high.
  return {textWidth(kPreviewLabel, kLabelDot) + 2 * kButtonPadding,
          textHeight(kLabelDot) + 2 * kButtonPadding - kLabelDot * 2};
}

void drawPreviewButton(Image& canvas, Rect button, Rect area) {
  if (intersection(area, button).empty()) return;
  drawPanel(canvas, button, area);
  drawText(canvas, kPreviewLabel, {button.x + kButtonPadding, button.y + kButtonPadding}, kLabelDot, kText,
           intersection(area, button));
}

void drawThumbnail(Image& canvas, const Image& thumbnail, Rect at, Rect area) {
  if (intersection(area, at).empty()) return;
  fill(canvas, intersection(area, at), kFrameDark);
  fill(canvas, intersection(area, Rect{at.x + 1, at.y + 1, at.w - 2, at.h - 2}), kFrameLight);
  drawImage(canvas, thumbnail, {at.x + 2, at.y + 2}, area);
}

void drawHelp(Image& canvas, Rect within, Rect area) {
  const std::vector<std::string> lines = helpLines();
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  int dot = 2;
  // Falls back to 1-pixel dots when the longest line with its padding is wider than `within`; no
  // smaller size is tried.
  if (textWidth(std::string(longest, ' '), dot) + 2 * kHelpPadding > within.w) dot = 1;
  const int w = textWidth(std::string(longest, ' '), dot) + 2 * kHelpPadding;
  const int h = static_cast<int>(lines.size()) * textHeight(dot) + 2 * kHelpPadding;
  // Centred in `within` on both axes.
  const Rect box{within.x + (within.w - w) / 2, within.y + (within.h - h) / 2, w, h};
  if (intersection(area, box).empty()) return;
  drawPanel(canvas, box, area);
  for (size_t i = 0; i < lines.size(); ++i)
    drawText(canvas, lines[i], {box.x + kHelpPadding, box.y + kHelpPadding + static_cast<int>(i) * textHeight(dot)},
             dot, kText, intersection(area, box));
}

int statusLineHeight(int windowWidth) { return textHeight(statusDot(windowWidth)) + 2 * kStatusPadding; }

void drawStatusLine(Image& canvas, Rect strip, std::string_view text, Rect area) {
  const Rect clip = intersection(area, strip);
  if (clip.empty()) return;
  fill(canvas, clip, kPanel);
  // Picked from the strip's width, which matches statusLineHeight when the strip is as wide as the
  // window.
  const int dot = statusDot(strip.w);
  // The glyphs' cells leave two dots below the letters: centred without them.
  drawText(canvas, text, {strip.x + 2 * kStatusPadding, strip.y + kStatusPadding + dot}, dot, kText, clip);
}

}  // namespace tx::player
