#pragma once
// Test-side writers for the files a puzzle is made of: the puzzle page, the
// puzzle program (a program's bytes, the members, the member table and the
// trailer), and small pictures and sounds. Written here from the file
// formats, independently of the player's readers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_writer.h"

namespace tx::player::testing {

struct MemberFile {
  std::string name;
  std::string bytes;
};

inline void appendInt32(std::string& out, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One member table entry: the name length, the name, start, end.
inline std::string tableEntry(const std::string& name, std::int32_t start, std::int32_t end) {
  std::string entry(1, static_cast<char>(name.size()));
  entry += name;
  appendInt32(entry, start);
  appendInt32(entry, end);
  return entry;
}

// The program's bytes, the members one after another, their table (names
// cut to 255 bytes) and the trailer 6A 6A 6A 6A.
inline std::string puzzleProgram(const std::string& program, const std::vector<MemberFile>& members) {
  std::string out = program, table;
  for (const MemberFile& m : members) {
    auto start = static_cast<std::int32_t>(out.size());
    out += m.bytes;
    table += tableEntry(m.name.substr(0, 255), start, static_cast<std::int32_t>(out.size()));
  }
  return out + table + "\x6A\x6A\x6A\x6A";
}

struct PageFields {
  int width = 0;
  int height = 0;
  std::string picture;
  std::string columns = "4";
  std::string rows = "3";
  bool thumbnails = true;
  bool prescramble = false;
  std::string completion;
  std::string title = "Tessellix Puzzle - Click to Begin";
  std::string sound;
  bool loop = false;
  std::string opening;
};

// The puzzle page as the maker writes it: CR LF after every line, values
// exactly as typed.
inline std::string puzzlePage(const PageFields& f) {
  std::vector<std::string> lines = {"<html>", "<head>", "</head>", "<body>", "", "<p align=\"center\">",
                                    "<applet code=\"puzzle.class\"", "width=\"" + std::to_string(f.width) + "\"",
                                    "height=\"" + std::to_string(f.height) + "\">",
                                    "<param name=\"picture\" value=\"" + f.picture + "\">",
                                    "<param name=\"columns\" value=\"" + f.columns + "\">",
                                    "<param name=\"rows\" value=\"" + f.rows + "\">"};
  if (!f.thumbnails) lines.push_back("<param name=\"thumb\" value=\"0\">");
  if (f.prescramble) lines.push_back("<param name=\"prescramble\" value=\"1\">");
  lines.push_back("<param name=\"goto\" value=\"" + f.completion + "\">");
  lines.push_back("<param name=\"title\" value=\"" + f.title + "\">");
  if (!f.sound.empty()) {
    lines.push_back("<param name=\"sound\" value=\"" + f.sound + "\">");
    lines.push_back(std::string("<param name=\"loop\" value=\"") + (f.loop ? "1" : "0") + "\">");
  }
  if (!f.opening.empty()) lines.push_back("<param name=\"opening\" value=\"" + f.opening + "\">");
  for (const char* tail : {"</applet>", "</p>", "", "</body>", "</html>"}) lines.push_back(tail);
  std::string page;
  for (const std::string& line : lines) page += line + "\r\n";
  return page;
}

using Color = ::tx::testing::BmpColour;
using PixelFunction = std::function<Color(int x, int y)>;

// A 24-bit bottom-up Windows bitmap.
inline std::string bmp24(int width, int height, const PixelFunction& pixel) {
  const auto bytes = ::tx::testing::bmpFromPixels(width, height, pixel);
  return std::string(bytes.begin(), bytes.end());
}

// A picture with features at every scale: smooth gradients, with a bright
// grid of blocks so that misplaced pieces show.
inline Color testPattern(int x, int y) {
  bool block = ((x / 16) + (y / 16)) % 2 == 0;
  return {static_cast<std::uint8_t>((x * 7) % 256), static_cast<std::uint8_t>((y * 5) % 256),
          static_cast<std::uint8_t>(block ? 200 : 40)};
}

// A mono 16-bit PCM WAV file.
inline std::string wav16(int rate, const std::vector<std::int16_t>& samples) {
  std::string data;
  for (std::int16_t s : samples) {
    data += static_cast<char>(s & 0xFF);
    data += static_cast<char>((s >> 8) & 0xFF);
  }
  std::string out = "RIFF";
  appendInt32(out, static_cast<std::int32_t>(36 + data.size()));
  out += "WAVEfmt ";
  appendInt32(out, 16);
  out += std::string("\x01\x00\x01\x00", 4);
  appendInt32(out, rate);
  appendInt32(out, rate * 2);
  out += std::string("\x02\x00\x10\x00", 4);
  out += "data";
  appendInt32(out, static_cast<std::int32_t>(data.size()));
  return out + data;
}

}  // namespace tx::player::testing
