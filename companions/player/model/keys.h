#pragma once
// The player's keys, each with its line of help: one table, read by the
// session to act and by the help overlay to list them. The window hands
// over a key as its character, or kKeyF1.
#include <optional>
#include <string_view>

namespace tx::player {

enum class Action { Preview, ZoomIn, ZoomOut, FitAll, EdgesOnly, StartOver, MakeYourOwn, Help };

inline constexpr int kKeyF1 = 0x110001;  // beyond every character

struct KeyBinding {
  std::string_view characters;  // any of these
  int special;                  // or this key (0: none)
  Action action;
  std::string_view help;
};

inline constexpr KeyBinding kKeyBindings[] = {
    {"tT ", 0, Action::Preview, "T or Space (hold)  show the preview"},
    {"+=", 0, Action::ZoomIn, "+ or =             zoom in"},
    {"-", 0, Action::ZoomOut, "-                  zoom out"},
    {"0", 0, Action::FitAll, "0                  fit the whole table"},
    {"eE", 0, Action::EdgesOnly, "E                  edge pieces only, on or off"},
    {"nN", 0, Action::StartOver, "N                  start over (new scatter)"},
    {"mM", 0, Action::MakeYourOwn, "M                  make your own puzzle"},
    {"?", kKeyF1, Action::Help, "F1 or ?            this help, on or off"},
};

// What the mouse does, and the keys the window itself handles.
inline constexpr std::string_view kOtherHelp[] = {
    "Drag a piece       move it with its group",
    "Drag the table     move the view",
    "Mouse wheel        zoom about the pointer",
    "Esc                close (the game is kept)",
};

inline std::optional<Action> actionForKey(int key) {
  for (const KeyBinding& binding : kKeyBindings)
    if ((key > 0 && key < 128 && binding.characters.find(static_cast<char>(key)) != std::string_view::npos) ||
        (binding.special != 0 && key == binding.special))
      return binding.action;
  return std::nullopt;
}

}  // namespace tx::player
