#pragma once
// The puzzle's sound on Windows: a WAV through PlaySoundW from memory, a
// MIDI tune through MCI's sequencer (from a scratch file), once or looped.
// A sound that cannot play leaves the puzzle silent.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tx::player::win32 {

class PuzzleSound {
 public:
  PuzzleSound(std::vector<std::uint8_t> bytes, bool loop);
  ~PuzzleSound();
  PuzzleSound(const PuzzleSound&) = delete;
  PuzzleSound& operator=(const PuzzleSound&) = delete;

  // Starts playing; MCI's end-of-play notices go to `window`.
  void start(HWND window);
  // For the window's MM_MCINOTIFY: a looped tune starts again.
  void onNotify(UINT message, WPARAM wParam);

 private:
  std::vector<std::uint8_t> bytes_;  // PlaySoundW reads a memory sound while it plays
  bool loop_;
  HWND window_ = nullptr;
  std::wstring tuneFile_;
  bool tuneOpen_ = false;
};

}  // namespace tx::player::win32
