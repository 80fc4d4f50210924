// The sound card: an SDL audio device whose callback pulls the mixer's
// output. Depends on SDL2 and the mixer.
#pragma once

#include <SDL.h>

#include <functional>

#include "platform/audio.h"

namespace eng {

class AudioDevice {
 public:
  // Opens the default device at the mixer's rate, stereo float. Without a
  // device it warns once on stderr and stays silent. `now_ms` is the platform
  // clock, read on the audio thread.
  AudioDevice(Mixer& mixer, std::function<double()> now_ms);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool open() const { return device_ != 0; }

 private:
  static void SDLCALL fill(void* self, Uint8* stream, int len);

  Mixer& mixer_;
  std::function<double()> now_ms_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
};

}  // namespace eng
