/*
 * Picks how to play a puzzle's sound from its leading bytes. A RIFF/WAVE buffer goes to PlaySoundW
 * straight from memory; a MIDI file (plain "MThd" or RIFF/RMID) is written to a temporary file and
 * played through an MCI sequencer opened under one fixed alias; any other non-empty sound is
 * reported and left silent. start comes first, onNotify restarts a looped tune each time it ends,
 * and the destructor stops both kinds and deletes the scratch file.
 */
#include "win32/sound.h"

#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "system/wide.h"

namespace tx::player::win32 {

namespace {

constexpr const wchar_t* kTune = L"tessellixtune";

bool startsWith(const std::vector<std::uint8_t>& bytes, const char* magic, std::size_t at = 0) {
  const std::size_t length = std::strlen(magic);
  return bytes.size() >= at + length && std::memcmp(bytes.data() + at, magic, length) == 0;
}

bool mci(const std::wstring& command, HWND notify = nullptr) {
  return mciSendStringW(command.c_str(), nullptr, 0, notify) == 0;
}

}  // namespace

PuzzleSound::PuzzleSound(std::vector<std::uint8_t> bytes, bool loop) : bytes_(std::move(bytes)), loop_(loop) {}

void PuzzleSound::start(HWND window) {
  window_ = window;
  // "WAVE" is checked at offset 8 because bytes 4 to 7 of a RIFF file hold its length.
  if (startsWith(bytes_, "RIFF") && startsWith(bytes_, "WAVE", 8)) {
    const DWORD flags = SND_MEMORY | SND_ASYNC | SND_NODEFAULT | (loop_ ? SND_LOOP : 0);
    if (!PlaySoundW(reinterpret_cast<LPCWSTR>(bytes_.data()), nullptr, flags))
      std::fprintf(stderr, "puzzle: playing silently: the WAV sound does not play\n");
    return;
  }
  if (startsWith(bytes_, "MThd") || (startsWith(bytes_, "RIFF") && startsWith(bytes_, "RMID", 8))) {
    // MCI's sequencer opens a tune by file name, so the bytes need a file on disk.
    tuneFile_ = writeTemporaryFile(bytes_.data(), static_cast<DWORD>(bytes_.size()));
    // The && chain stops at the first failure, so tuneOpen_ is true only when both open and play
    // succeeded; the destructor closes the alias only then.
    tuneOpen_ = !tuneFile_.empty() &&
                mci(L"open \"" + tuneFile_ + L"\" type sequencer alias " + kTune) &&
                mci(std::wstring(L"play ") + kTune + L" notify", window_);
    if (!tuneOpen_) std::fprintf(stderr, "puzzle: playing silently: the MIDI tune does not play\n");
    return;
  }
  if (!bytes_.empty()) std::fprintf(stderr, "puzzle: playing silently: the sound is neither WAV nor MIDI\n");
}

void PuzzleSound::onNotify(UINT message, WPARAM wParam) {
  // MCI_NOTIFY_SUCCESSFUL comes only when the tune played to its end, so an aborted or failed play
  // is not restarted.
  if (message != MM_MCINOTIFY || wParam != MCI_NOTIFY_SUCCESSFUL || !tuneOpen_ || !loop_) return;
  mci(std::wstring(L"seek ") + kTune + L" to start");
  mci(std::wstring(L"play ") + kTune + L" notify", window_);
}

PuzzleSound::~PuzzleSound() {
  // Stops any memory sound here, before bytes_ is destroyed after this body, since PlaySoundW
  // reads that buffer while it plays.
  PlaySoundW(nullptr, nullptr, 0);
  if (tuneOpen_) mci(std::wstring(L"close ") + kTune);
  if (!tuneFile_.empty()) DeleteFileW(tuneFile_.c_str());
}

}  // namespace tx::player::win32
