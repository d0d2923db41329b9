/*
 * Plays a Sound through ALSA, loaded at run time with dlopen. startSound loads the functions,
 * silences ALSA's own messages, opens the default playback device and sets interleaved 16-bit
 * little-endian samples at the sound's rate and channels. It then hands the device to an
 * AlsaOutput, whose thread writes the samples in 50 ms chunks, repeating them when looping.
 * Destroying the output sets the stop flag, joins the thread and only then closes the device, so
 * no write outlives it.
 */
#include "linux/alsa_sound.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace tx::player {

namespace {

// The few ALSA functions the player needs, looked up in libasound.so.2.
struct Alsa {
  void* library = nullptr;
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_set_params) setParams = nullptr;
  decltype(&snd_pcm_writei) write = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_drain) drain = nullptr;
  decltype(&snd_pcm_drop) drop = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
  decltype(&snd_strerror) error = nullptr;
  decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;

  bool load(std::string& why) {
    library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      why = "the ALSA library libasound.so.2 is not there";
      return false;
    }
    // Every function here is required; the chain stops at the first missing one.
    bool all = find(open, "snd_pcm_open") && find(setParams, "snd_pcm_set_params") &&
               find(write, "snd_pcm_writei") && find(recover, "snd_pcm_recover") && find(drain, "snd_pcm_drain") &&
               find(drop, "snd_pcm_drop") && find(close, "snd_pcm_close") && find(error, "snd_strerror");
    // Optional: startSound calls it only when it was found.
    find(setErrorHandler, "snd_lib_error_set_handler");
    if (!all) why = "the ALSA library lacks a function the player needs";
    return all;
  }
  template <typename F>
  bool find(F& into, const char* name) {
    into = reinterpret_cast<F>(dlsym(library, name));
    return into != nullptr;
  }
};

// ALSA's own complaints (no card, no device) would only repeat ours.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput : public SoundOutput {
 public:
  // thread_ is the last member, so every other member, stop_ included, is built before play starts
  // on the new thread.
  AlsaOutput(Alsa alsa, snd_pcm_t* pcm, Sound sound, bool loop)
      : alsa_(alsa), pcm_(pcm), sound_(std::move(sound)), loop_(loop), thread_([this] { play(); }) {}
  ~AlsaOutput() override {
    stop_ = true;
    thread_.join();
    alsa_.close(pcm_);
  }

 private:
  void play() {
    using Clock = std::chrono::steady_clock;
    // At 44100 Hz a chunk is 2205 frames.
    const size_t chunk = static_cast<size_t>(sound_.rate) / 20;  // 50 ms: stopping stays quick
    const auto started = Clock::now();
    std::uint64_t total = 0;
    do {
      for (size_t frame = 0; frame < sound_.frames() && !stop_;) {
        snd_pcm_uframes_t count = std::min(chunk, sound_.frames() - frame);
        // Samples are interleaved, so frame f starts at sample f * channels.
        snd_pcm_sframes_t written = alsa_.write(pcm_, sound_.samples.data() + frame * sound_.channels, count);
        // The last argument asks recover to stay silent; if it still fails, the thread ends
        // without drop or drain.
        if (written < 0) written = alsa_.recover(pcm_, static_cast<int>(written), 1);
        if (written < 0) return;
        frame += static_cast<size_t>(written);
        // total runs across repeats, so the pacing stays tied to the first start.
        total += static_cast<std::uint64_t>(written);
        // A device blocks when its buffer is full; one that never does (a
        // null or file output) must not make the loop spin ahead.
        auto due = started + std::chrono::microseconds(total * 1000000 / static_cast<std::uint64_t>(sound_.rate));
        if (due - Clock::now() > kMaxLead) std::this_thread::sleep_until(due - kMaxLead);
      }
    } while (loop_ && !stop_);
    // A stop discards what is queued so silence comes at once; a natural end lets the queue play
    // out.
    if (stop_)
      alsa_.drop(pcm_);
    else
      alsa_.drain(pcm_);
  }

  static constexpr std::chrono::milliseconds kMaxLead{300};

  Alsa alsa_;
  snd_pcm_t* pcm_;
  Sound sound_;
  bool loop_;
  // Atomic because the destructor sets it while play reads it on the other thread.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<SoundOutput> startSound(Sound sound, bool loop, std::string& why) {
  // An empty sound is refused before the library is even loaded.
  if (sound.frames() == 0) {
    why = "the sound is empty";
    return nullptr;
  }
  Alsa alsa;
  if (!alsa.load(why)) return nullptr;
  if (alsa.setErrorHandler) alsa.setErrorHandler(quietAlsa);
  snd_pcm_t* pcm = nullptr;
  if (int error = alsa.open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0); error < 0) {
    why = std::string("no sound device: ") + alsa.error(error);
    return nullptr;
  }
  // The 1 allows ALSA to resample; 200000 µs asks for about 200 ms of latency.
  if (int error = alsa.setParams(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                 static_cast<unsigned>(sound.channels), static_cast<unsigned>(sound.rate), 1, 200000);
      error < 0) {
    why = std::string("the sound device does not take the sound: ") + alsa.error(error);
    // Closed here, since no AlsaOutput will own it.
    alsa.close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaOutput>(alsa, pcm, std::move(sound), loop);
}

}  // namespace tx::player
